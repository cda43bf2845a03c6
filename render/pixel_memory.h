#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// Memory for whole frames. A 640 x 640 frame is 1.6 MB: 400 pages, each faulted in on its
// first write. On a virtual machine that made the back buffer and its backdrop cost about
// 10 ms of start-up; asking the system for all the pages at once (MAP_POPULATE) cost about
// 6 ms. Smaller blocks, and other systems, get ordinary memory.
template <typename T>
struct FrameAllocator {
    using value_type = T;
    static constexpr size_t kLarge = size_t(1) << 20;

    FrameAllocator() = default;
    template <typename U>
    FrameAllocator(const FrameAllocator<U>&) {}

    T* allocate(size_t n) {
        const size_t bytes = n * sizeof(T);
#if defined(__linux__) && defined(MAP_POPULATE)
        if (bytes >= kLarge) {
            void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
            if (p != MAP_FAILED) return static_cast<T*>(p);
        }
#endif
        if (void* p = std::malloc(bytes ? bytes : 1)) return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, [[maybe_unused]] size_t n) {
#if defined(__linux__) && defined(MAP_POPULATE)
        if (n * sizeof(T) >= kLarge) {
            munmap(p, n * sizeof(T));
            return;
        }
#endif
        std::free(p);
    }

    // A frame made with a size alone is left as the memory holds it (see Canvas::Unfilled):
    // its pages stay untouched until they are drawn.
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <typename U>
    bool operator==(const FrameAllocator<U>&) const {
        return true;
    }
};
