#include "HeapCounter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

#include <malloc.h>

// The C library's own entry points, which the functions below forward to.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<bool> gCounting{false};
std::atomic<int64_t> gBytes{0};
std::atomic<int64_t> gAllocations{0};

int64_t usableSize(void* block) {
    return block ? static_cast<int64_t>(malloc_usable_size(block)) : 0;
}

void* counted(void* block) {
    if (block && gCounting.load(std::memory_order_relaxed)) {
        gBytes.fetch_add(usableSize(block), std::memory_order_relaxed);
        gAllocations.fetch_add(1, std::memory_order_relaxed);
    }
    return block;
}

}  // namespace

extern "C" {

void* malloc(size_t size) noexcept { return counted(__libc_malloc(size)); }

void* calloc(size_t count, size_t size) noexcept { return counted(__libc_calloc(count, size)); }

void free(void* block) noexcept {
    if (block && gCounting.load(std::memory_order_relaxed)) {
        gBytes.fetch_sub(usableSize(block), std::memory_order_relaxed);
    }
    __libc_free(block);
}

void* realloc(void* block, size_t size) noexcept {
    if (!gCounting.load(std::memory_order_relaxed)) return __libc_realloc(block, size);
    const int64_t before = usableSize(block);
    void* moved = __libc_realloc(block, size);
    // A failed realloc keeps the old block; realloc(p, 0) frees it.
    if (moved || size == 0) {
        gBytes.fetch_add(usableSize(moved) - before, std::memory_order_relaxed);
        if (moved) gAllocations.fetch_add(1, std::memory_order_relaxed);
    }
    return moved;
}

void* memalign(size_t alignment, size_t size) noexcept {
    return counted(__libc_memalign(alignment, size));
}

void* aligned_alloc(size_t alignment, size_t size) noexcept { return memalign(alignment, size); }

int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* block = memalign(alignment, size);
    if (!block) return ENOMEM;
    *out = block;
    return 0;
}

}  // extern "C"

namespace bench {

void startHeapCount() {
    gBytes.store(0, std::memory_order_relaxed);
    gAllocations.store(0, std::memory_order_relaxed);
    gCounting.store(true, std::memory_order_seq_cst);
}

HeapUse stopHeapCount() {
    gCounting.store(false, std::memory_order_seq_cst);
    HeapUse use;
    use.bytes = gBytes.load(std::memory_order_relaxed);
    use.allocations = gAllocations.load(std::memory_order_relaxed);
    return use;
}

}  // namespace bench
