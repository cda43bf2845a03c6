#pragma once

// Sets of collected coins, and the rule that keeps only the sets no other set contains.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "solver/limits.h"

namespace solver {

// A set of coins, in W words of 64 bits.
template <size_t W>
struct Coins {
    std::array<uint64_t, W> w{};
    void Set(size_t i) { w[i / 64] |= uint64_t{1} << (i % 64); }
    bool Has(size_t i) const { return (w[i / 64] >> (i % 64)) & 1; }
    Coins operator|(const Coins& o) const {
        Coins r;
        for (size_t k = 0; k < W; ++k) r.w[k] = w[k] | o.w[k];
        return r;
    }
    Coins operator&(const Coins& o) const {
        Coins r;
        for (size_t k = 0; k < W; ++k) r.w[k] = w[k] & o.w[k];
        return r;
    }
    Coins Without(const Coins& o) const {
        Coins r;
        for (size_t k = 0; k < W; ++k) r.w[k] = w[k] & ~o.w[k];
        return r;
    }
    bool SubsetOf(const Coins& o) const {
        for (size_t k = 0; k < W; ++k)
            if (w[k] & ~o.w[k]) return false;
        return true;
    }
    int Count() const {
        int n = 0;
        for (uint64_t x : w) n += std::popcount(x);
        return n;
    }
    bool operator==(const Coins&) const = default;
};

template <size_t W>
Coins<W> AllCoins(int coins) {
    Coins<W> all;
    for (int i = 0; i < coins; ++i) all.Set(static_cast<size_t>(i));
    return all;
}

inline size_t Words(int coins) {
    return coins <= 64 ? 1 : coins <= 128 ? 2 : 4;
}

// Keeps `node` unless a node kept since `first` (at its radius, in its part of the search)
// has collected every coin it has; the comparisons count as work for the clock.
template <typename Node>
void KeepUndominated(const Node& node, Vector<Node>& kept, size_t first, Limits& limits) {
    bool dominated = false;
    size_t k = first;
    for (; k < kept.size() && !dominated; ++k) dominated = node.taken.SubsetOf(kept[k].taken);
    if (!dominated) kept.push_back(node);
    limits.Poll(1 + k - first);
}

}  // namespace solver
