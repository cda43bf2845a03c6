#pragma once

// The bounds a search keeps (the time, the stop flag, the memory) and how a search that is
// ended by one unwinds and answers.

#include <chrono>
#include <cstddef>
#include <vector>

#include "solver/solver.h"

namespace solver {

// Thrown from deep inside a frame's work (laying a level out, expanding or pruning a frame)
// when a bound or a stop ends the search: unwinding to the top of the search is the one way
// out of those loops, and the top answers with what it knows.
struct Interrupted {};

// The bounds a search keeps, asked between frames and, every few thousand steps of work,
// within one: the time limit, the stop flag and the memory.
class Limits {
  public:
    explicit Limits(const SolveOptions& options) : options_(options) {}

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

    // The memory bound, given what the search holds now and what it is about to add.
    void Hold(size_t bytes) {
        if (bytes > options_.maxMemory) {
            limit = SolveResult::Memory;
            throw Interrupted{};
        }
    }

    SolveResult::Limit limit = SolveResult::None;

  private:
    const SolveOptions& options_;
    const std::chrono::steady_clock::time_point begin_ = std::chrono::steady_clock::now();
    size_t work_ = 0;
};

template <typename T>
size_t BytesOf(const std::vector<T>& v) {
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
