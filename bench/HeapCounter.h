// Counts the heap use of a stretch of code in this program (glibc hosts).
//
// The program's malloc family (malloc, calloc, realloc, free and the aligned
// forms) forwards to the allocator the process would use without it: the
// next definition in the dynamic linker's search order (dlsym RTLD_NEXT), so
// glibc's malloc, or jemalloc when it is preloaded (LD_PRELOAD). While a
// count is open it adds up the usable size of every block handed out or
// given back, as that allocator reports it (malloc_usable_size). operator new
// and operator delete reach the same functions, so C++ containers, the map
// and the JSON libraries are all counted.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

struct HeapUse {
    // Net change of the bytes held in heap blocks (usable size; the
    // allocator's per-block header is not included).
    int64_t bytes = 0;
    // Blocks handed out (realloc counts as one).
    int64_t allocations = 0;
    // Heap taken, the allocator's word before each block included (usable
    // size plus one word per block): the net change at the end, and the
    // most it rose to at any moment in between.
    int64_t taken = 0;
    int64_t peakTaken = 0;
};

// Opens a count. Counts do not nest; the benchmark runs on one thread.
void startHeapCount();
// Closes the count and returns what happened since startHeapCount().
HeapUse stopHeapCount();

// The allocator the malloc family forwards to: "jemalloc <version>" when the
// next malloc is jemalloc's and a block from it is counted by jemalloc's own
// statistics, "glibc <version>" when the next malloc is glibc's, or a text
// starting "unverified" when neither can be shown.
std::string allocatorName();

}  // namespace bench
