#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

// A millisecond clock and a sleep until one of its milliseconds begins.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual uint64_t NowMs() = 0;
    virtual void SleepUntilMs(uint64_t ms) = 0;
};

// The monotonic clock, counting whole milliseconds from its creation; it never wraps.
// Sleeping until a millisecond wakes at its start, not up to a millisecond late as a sleep
// of whole milliseconds from a truncated reading would.
class SteadyClock : public Clock {
  public:
    uint64_t NowMs() override {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - origin_)
                                         .count());
    }
    void SleepUntilMs(uint64_t ms) override {
        std::this_thread::sleep_until(origin_ + std::chrono::milliseconds(ms));
    }

  private:
    std::chrono::steady_clock::time_point origin_ = std::chrono::steady_clock::now();
};

// Paces page flips at `hz` frames per second on a millisecond clock: at 60 Hz the
// frames take 16, 17, 17, 16, 17, 17 ... ms, exactly 1000 ms per 60 frames. A frame that
// comes late moves the deadline to the present: lost time is never caught up.
class FramePacer {
  public:
    FramePacer(Clock& clock, int hz = 60)
        : clock_(clock), hz_(hz), period_(1000 / hz), remainder_(1000 - (1000 / hz) * hz) {}

    // Starts pacing from the present moment.
    void Start() {
        deadline_ = clock_.NowMs();
        accumulator_ = 0;
    }

    // Waits for the next frame's turn.
    void Wait() {
        deadline_ += period_;
        accumulator_ += remainder_;
        if (accumulator_ >= hz_) {
            accumulator_ -= hz_;
            deadline_ += 1;
        }
        const uint64_t now = clock_.NowMs();
        if (deadline_ > now)
            clock_.SleepUntilMs(deadline_);
        else
            deadline_ = now;
    }

    uint64_t deadline() const { return deadline_; }

  private:
    Clock& clock_;
    int hz_;
    int period_;
    int remainder_;
    int accumulator_ = 0;
    uint64_t deadline_ = 0;
};
