#include "HeapCounter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include <dlfcn.h>
#include <gnu/libc-version.h>
#include <malloc.h>

namespace {

// ---- the allocator forwarded to ---------------------------------------------

// The malloc family of the next definition after this program's in the
// dynamic linker's search order: a preloaded allocator's, else the C
// library's.
struct NextAllocator {
    void* (*malloc)(size_t) = nullptr;
    void* (*calloc)(size_t, size_t) = nullptr;
    void* (*realloc)(void*, size_t) = nullptr;
    void (*free)(void*) = nullptr;
    void* (*memalign)(size_t, size_t) = nullptr;
    size_t (*usableSize)(void*) = nullptr;
};

NextAllocator gNext;
std::atomic<bool> gResolved{false};
std::atomic<bool> gResolving{false};

// Blocks handed out while dlsym itself allocates, before gNext is known: a
// bump arena, never given back. Each block is preceded by its size.
constexpr size_t kBootstrapAlign = 16;
alignas(kBootstrapAlign) char gBootstrap[64 * 1024];
std::atomic<size_t> gBootstrapUsed{0};

bool isBootstrap(const void* block) {
    const char* p = static_cast<const char*>(block);
    return p >= gBootstrap && p < gBootstrap + sizeof gBootstrap;
}

void* bootstrapAllocate(size_t size) {
    const size_t rounded = (size + kBootstrapAlign - 1) / kBootstrapAlign * kBootstrapAlign;
    const size_t start = gBootstrapUsed.fetch_add(rounded + kBootstrapAlign);
    if (start + rounded + kBootstrapAlign > sizeof gBootstrap) return nullptr;
    std::memcpy(gBootstrap + start, &size, sizeof size);
    return gBootstrap + start + kBootstrapAlign;
}

size_t bootstrapSize(const void* block) {
    size_t size;
    std::memcpy(&size, static_cast<const char*>(block) - kBootstrapAlign, sizeof size);
    return size;
}

template <typename Function>
void lookUp(Function& slot, const char* name) {
    slot = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// True once gNext is filled; false while the lookup is under way (the
// caller then serves the request from the bootstrap arena).
bool resolve() {
    if (gResolved.load(std::memory_order_acquire)) return true;
    if (gResolving.exchange(true)) return false;
    NextAllocator next;
    lookUp(next.malloc, "malloc");
    lookUp(next.calloc, "calloc");
    lookUp(next.realloc, "realloc");
    lookUp(next.free, "free");
    lookUp(next.memalign, "memalign");
    lookUp(next.usableSize, "malloc_usable_size");
    gNext = next;
    gResolved.store(true, std::memory_order_release);
    return true;
}

// ---- the count ----------------------------------------------------------------

std::atomic<bool> gCounting{false};
std::atomic<int64_t> gBytes{0};
std::atomic<int64_t> gAllocations{0};
std::atomic<int64_t> gTaken{0};
std::atomic<int64_t> gPeakTaken{0};

// What a block of usable size `usable` takes: its size and the word before it.
int64_t takenBy(int64_t usable) { return usable + static_cast<int64_t>(sizeof(size_t)); }

void addTaken(int64_t bytes) {
    const int64_t now = gTaken.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    int64_t peak = gPeakTaken.load(std::memory_order_relaxed);
    while (now > peak && !gPeakTaken.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

int64_t usableSize(void* block) {
    if (!block) return 0;
    if (isBootstrap(block)) return static_cast<int64_t>(bootstrapSize(block));
    return static_cast<int64_t>(gNext.usableSize(block));
}

void* counted(void* block) {
    if (block && gCounting.load(std::memory_order_relaxed)) {
        const int64_t usable = usableSize(block);
        gBytes.fetch_add(usable, std::memory_order_relaxed);
        gAllocations.fetch_add(1, std::memory_order_relaxed);
        addTaken(takenBy(usable));
    }
    return block;
}

void* allocate(size_t size) {
    if (!resolve()) return bootstrapAllocate(size);
    return counted(gNext.malloc(size));
}

void release(void* block) {
    if (!block || isBootstrap(block)) return;
    if (gCounting.load(std::memory_order_relaxed)) {
        const int64_t usable = usableSize(block);
        gBytes.fetch_sub(usable, std::memory_order_relaxed);
        addTaken(-takenBy(usable));
    }
    gNext.free(block);
}

void* allocateAligned(size_t alignment, size_t size) {
    if (!resolve()) return alignment <= kBootstrapAlign ? bootstrapAllocate(size) : nullptr;
    return counted(gNext.memalign(alignment, size));
}

}  // namespace

extern "C" {

void* malloc(size_t size) noexcept { return allocate(size); }

void* calloc(size_t count, size_t size) noexcept {
    if (!resolve()) {
        // The bootstrap arena is static storage, zero until first used.
        if (size != 0 && count > SIZE_MAX / size) return nullptr;
        return bootstrapAllocate(count * size);
    }
    return counted(gNext.calloc(count, size));
}

void free(void* block) noexcept { release(block); }

void* realloc(void* block, size_t size) noexcept {
    if (block && isBootstrap(block)) {
        // Moved out of the arena into a block of the real allocator.
        void* moved = allocate(size);
        if (moved) std::memcpy(moved, block, std::min(size, bootstrapSize(block)));
        return moved;
    }
    if (!resolve()) return block ? nullptr : bootstrapAllocate(size);
    if (!gCounting.load(std::memory_order_relaxed)) return gNext.realloc(block, size);
    const int64_t before = usableSize(block);
    void* moved = gNext.realloc(block, size);
    // A failed realloc keeps the old block; realloc(p, 0) frees it.
    if (moved || size == 0) {
        const int64_t after = usableSize(moved);
        gBytes.fetch_add(after - before, std::memory_order_relaxed);
        if (moved) gAllocations.fetch_add(1, std::memory_order_relaxed);
        addTaken((moved ? takenBy(after) : 0) - (block ? takenBy(before) : 0));
    }
    return moved;
}

void* memalign(size_t alignment, size_t size) noexcept { return allocateAligned(alignment, size); }

void* aligned_alloc(size_t alignment, size_t size) noexcept {
    return allocateAligned(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* block = allocateAligned(alignment, size);
    if (!block) return ENOMEM;
    *out = block;
    return 0;
}

}  // extern "C"

// ---- operator new and delete ------------------------------------------------------
//
// A preloaded allocator may bring operator new and delete of its own (jemalloc
// does), which would bypass the count. These take precedence over it, as the
// program's own, and reach the allocator through malloc and free above, as
// the C++ library's default ones do.

namespace {

void* allocateOrThrow(size_t size) {
    void* block = allocate(size == 0 ? 1 : size);
    if (!block) throw std::bad_alloc();
    return block;
}

void* allocateAlignedOrThrow(size_t size, std::align_val_t alignment) {
    void* block = allocateAligned(static_cast<size_t>(alignment), size == 0 ? 1 : size);
    if (!block) throw std::bad_alloc();
    return block;
}

}  // namespace

void* operator new(size_t size) { return allocateOrThrow(size); }
void* operator new[](size_t size) { return allocateOrThrow(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return allocate(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return allocate(size ? size : 1);
}
void* operator new(size_t size, std::align_val_t alignment) {
    return allocateAlignedOrThrow(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment) {
    return allocateAlignedOrThrow(size, alignment);
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocateAligned(static_cast<size_t>(alignment), size ? size : 1);
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocateAligned(static_cast<size_t>(alignment), size ? size : 1);
}

void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, size_t) noexcept { release(block); }
void operator delete[](void* block, size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete(void* block, std::align_val_t) noexcept { release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { release(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { release(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { release(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    release(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    release(block);
}

namespace bench {

void startHeapCount() {
    gBytes.store(0, std::memory_order_relaxed);
    gAllocations.store(0, std::memory_order_relaxed);
    gTaken.store(0, std::memory_order_relaxed);
    gPeakTaken.store(0, std::memory_order_relaxed);
    gCounting.store(true, std::memory_order_seq_cst);
}

HeapUse stopHeapCount() {
    gCounting.store(false, std::memory_order_seq_cst);
    HeapUse use;
    use.bytes = gBytes.load(std::memory_order_relaxed);
    use.allocations = gAllocations.load(std::memory_order_relaxed);
    use.taken = gTaken.load(std::memory_order_relaxed);
    use.peakTaken = gPeakTaken.load(std::memory_order_relaxed);
    return use;
}

namespace {

// The file that defines the next malloc, or "?".
std::string nextMallocFile() {
    resolve();
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(gNext.malloc), &info) == 0 || !info.dli_fname) return "?";
    return info.dli_fname;
}

using Mallctl = int (*)(const char*, void*, size_t*, void*, size_t);

// jemalloc's thread.allocated counter, or -1 when it cannot be read.
int64_t jemallocThreadAllocated(Mallctl mallctl) {
    uint64_t allocated = 0;
    size_t length = sizeof allocated;
    if (mallctl("thread.allocated", &allocated, &length, nullptr, 0) != 0) return -1;
    return static_cast<int64_t>(allocated);
}

}  // namespace

std::string allocatorName() {
    const std::string file = nextMallocFile();
    const auto mallctl = reinterpret_cast<Mallctl>(dlsym(RTLD_DEFAULT, "mallctl"));
    if (mallctl) {
        const char* version = "?";
        size_t length = sizeof version;
        mallctl("version", &version, &length, nullptr, 0);
        // A block taken through this program's malloc must show in
        // jemalloc's own count of the thread's allocations.
        const int64_t before = jemallocThreadAllocated(mallctl);
        void* volatile block = std::malloc(4096);
        const int64_t after = jemallocThreadAllocated(mallctl);
        std::free(block);
        const bool verified = before >= 0 && after - before >= 4096;
        return std::string(verified ? "" : "unverified ") + "jemalloc " + version + " (" + file +
               ")";
    }
    const bool glibc = file.find("libc.so") != std::string::npos;
    return std::string(glibc ? "" : "unverified ") + "glibc " + gnu_get_libc_version() + " (" +
           file + ")";
}

}  // namespace bench
