// Counts the heap use of a stretch of code in this program (glibc hosts).
//
// The program's malloc family (malloc, calloc, realloc, free and the aligned
// forms) forwards to the C library and, while a count is open, adds up the
// usable size of every block handed out or given back. operator new and
// operator delete reach the same functions, so C++ containers, the map and
// the JSON libraries are all counted.
#pragma once

#include <cstdint>

namespace bench {

struct HeapUse {
    // Net change of the bytes held in heap blocks (usable size; the
    // allocator's per-block header is not included).
    int64_t bytes = 0;
    // Blocks handed out (realloc counts as one).
    int64_t allocations = 0;
};

// Opens a count. Counts do not nest; the benchmark runs on one thread.
void startHeapCount();
// Closes the count and returns what happened since startHeapCount().
HeapUse stopHeapCount();

}  // namespace bench
