#pragma once

// The bounds a search keeps (the time, the stop flag, the memory) and how a search that is
// ended by one unwinds and answers.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

#include "solver/solver.h"

namespace solver {

// Thrown from deep inside a frame's work (laying a level out, expanding or pruning a frame)
// when a bound or a stop ends the search: unwinding to the top of the search is the one way
// out of those loops, and the top answers with what it knows.
struct Interrupted {};

// What a process that searches holds besides the search's containers: its code, libraries
// and stacks (about 9 MiB for orbit-level), and the allocator's slack (freed memory it keeps
// and the pieces between its blocks: up to 22 MiB more than the search counted, measured).
// The search's own allocations are bounded by SolveOptions::maxMemory less this, so that the
// process stays under maxMemory resident.
inline constexpr size_t kProgramBytes = size_t{32} << 20;

// The bounds a search keeps, asked between frames and, every few thousand steps of work,
// within one: the time limit, the stop flag and the memory. The memory is every byte the
// search's containers (Vector) have allocated and not yet freed, counted as each allocation
// is made: one that would take the search past `SolveOptions::maxMemory` is not made, and
// the search ends. While a Limits lives it is the one its thread's allocations count to.
class Limits {
  public:
    explicit Limits(const SolveOptions& options) : options_(options), outer_(Current()) {
        Current() = this;
    }
    ~Limits() { Current() = outer_; }
    Limits(const Limits&) = delete;
    Limits& operator=(const Limits&) = delete;

    double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin_).count();
    }

    // Whether the time has run out or a stop was asked for; `limit` says which.
    bool Reached() {
        if (options_.stop && options_.stop->load(std::memory_order_relaxed)) {
            limit = SolveResult::Stopped;
            return true;
        }
        if (options_.timeLimit > 0 && Seconds() >= options_.timeLimit) {
            limit = SolveResult::Time;
            return true;
        }
        return false;
    }

    // For the inner loops: counts the work done (a state, a comparison) and asks the clock
    // every few thousand of it; throws Interrupted.
    void Poll(size_t work = 1) {
        work_ += work;
        if (work_ < 4096) return;
        work_ = 0;
        Check();
    }
    // For work that takes long by itself (a frame laid out): asks the clock now.
    void Check() {
        if (Reached()) throw Interrupted{};
    }

    // An allocation of `bytes` about to be made, and one freed.
    void Take(size_t bytes) {
        const size_t most =
            options_.maxMemory > kProgramBytes ? options_.maxMemory - kProgramBytes : 0;
        if (held_ > most || bytes > most - held_) {
            limit = SolveResult::Memory;
            throw Interrupted{};
        }
        held_ += bytes;
        peak_ = std::max(peak_, held_);
    }
    void Give(size_t bytes) { held_ -= std::min(bytes, held_); }
    // What the search's containers hold now, and the most they have held.
    size_t Held() const { return held_; }
    size_t Peak() const { return peak_; }

    // The Limits of the search running on this thread, if any.
    static Limits*& Current() {
        static thread_local Limits* current = nullptr;
        return current;
    }

    SolveResult::Limit limit = SolveResult::None;

  private:
    const SolveOptions& options_;
    Limits* const outer_;  // a search that runs this one, as the game's runs each level's
    const std::chrono::steady_clock::time_point begin_ = std::chrono::steady_clock::now();
    size_t work_ = 0;
    size_t held_ = 0, peak_ = 0;
};

// The allocator of the search's containers: every allocation counts to the memory bound.
template <typename T>
struct Counted {
    using value_type = T;
    Counted() = default;
    template <typename U>
    Counted(const Counted<U>&) {}
    T* allocate(size_t n) {
        Limits* limits = Limits::Current();
        if (limits) limits->Take(n * sizeof(T));
        try {
            return std::allocator<T>().allocate(n);
        } catch (...) {
            if (limits) limits->Give(n * sizeof(T));
            throw;
        }
    }
    void deallocate(T* p, size_t n) {
        if (Limits* limits = Limits::Current()) limits->Give(n * sizeof(T));
        std::allocator<T>().deallocate(p, n);
    }
    bool operator==(const Counted&) const { return true; }
};

template <typename T>
using Vector = std::vector<T, Counted<T>>;

template <typename T>
size_t BytesOf(const Vector<T>& v) {
    return v.capacity() * sizeof(T);
}

// Why a part of the search ended.
enum class Outcome { Won, Exhausted, Limit };

// The search's memory freed, the best plan found stands.
template <typename Result>
void OutOfMemory(Result& result, bool found) {
    result.limit = SolveResult::Memory;
    if (found) {
        result.status = SolveResult::Won;
        result.proven = false;
    } else {
        result.status = SolveResult::GaveUp;
    }
}

}  // namespace solver
