#pragma once

#include <cstdint>

// A millisecond clock and a sleep of whole milliseconds.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual uint64_t NowMs() = 0;
    virtual void SleepMs(uint32_t ms) = 0;
};

// Paces page flips at `hz` frames per second with whole-millisecond sleeps: at 60 Hz the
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
            clock_.SleepMs(static_cast<uint32_t>(deadline_ - now));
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
