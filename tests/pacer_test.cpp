#include "platform/pacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class FakeClock : public Clock {
  public:
    uint64_t now = 5000;
    std::vector<uint32_t> sleeps;
    uint64_t NowMs() override { return now; }
    void SleepUntilMs(uint64_t ms) override {
        sleeps.push_back(static_cast<uint32_t>(ms - now));
        now = ms;
    }
};

TEST(Pacer, FramesTake16And17And17MillisecondsAndASecondPer60) {
    FakeClock clock;
    FramePacer pacer(clock);
    pacer.Start();
    for (int i = 0; i < 120; ++i) pacer.Wait();
    ASSERT_EQ(clock.sleeps.size(), 120u);
    for (size_t i = 0; i < clock.sleeps.size(); ++i)
        EXPECT_EQ(clock.sleeps[i], i % 3 == 0 ? 16u : 17u) << i;
    EXPECT_EQ(clock.now, 5000u + 2000u);
}

TEST(Pacer, WorkTakesFromTheSleep) {
    FakeClock clock;
    FramePacer pacer(clock);
    pacer.Start();
    clock.now += 10;  // the frame's own work
    pacer.Wait();
    EXPECT_EQ(clock.sleeps, std::vector<uint32_t>{6});
    EXPECT_EQ(clock.now, 5016u);
}

TEST(Pacer, LateFrameMovesTheDeadlineAndNeverCatchesUp) {
    FakeClock clock;
    FramePacer pacer(clock);
    pacer.Start();
    pacer.Wait();     // 16
    clock.now += 50;  // a long stall
    pacer.Wait();     // late: no sleep, the deadline becomes now
    EXPECT_EQ(clock.sleeps.size(), 1u);
    EXPECT_EQ(pacer.deadline(), clock.now);
    const uint64_t late = clock.now;
    pacer.Wait();  // a whole frame (the cycle's 17 ms) from the stall, no rush to catch up
    EXPECT_EQ(clock.now, late + 17);
}

TEST(Pacer, SteadyClockWakesAtTheMillisecondAskedFor) {
    // Never early; and at the start of the millisecond, not one later as a sleep of whole
    // milliseconds from a truncated reading would be. A busy machine may wake any one sleep
    // late, so the exact millisecond must be met at least once in ten.
    SteadyClock clock;
    const uint64_t start = clock.NowMs();
    int onTime = 0;
    for (uint64_t deadline = start + 5; deadline <= start + 50; deadline += 5) {
        clock.SleepUntilMs(deadline);
        const uint64_t woke = clock.NowMs();
        EXPECT_GE(woke, deadline);
        onTime += woke == deadline;
    }
    EXPECT_GE(onTime, 1);
}

}  // namespace
