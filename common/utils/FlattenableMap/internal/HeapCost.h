// What the reader's objects take on the heap (HeapCost), by which a read
// charges its budget, and the allowance that reads any text of 4 KiB whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include <FlattenableMap.h>
#include <TypedValue.h>
#include <utils/List.h>
#include <utils/RefBase.h>
#include <utils/String8.h>

#include "FlattenableMap/internal/KeyOrder.h"
#include "FlattenableMap/internal/ValuePool.h"

namespace android {
namespace [[gnu::visibility("hidden")]] maptext {

// The heap one block of `bytes` takes: the allocator's word before it, and
// rounded up to two words, at least four words; a block of 128 KiB or more
// (which glibc maps apart) rounded up to whole pages of 4 KiB. That is
// glibc's malloc on 32 and 64 bits; bionic's allocators take no more for the
// sizes met here.
constexpr size_t heapBlockCost(size_t bytes) {
    constexpr size_t kWord = sizeof(size_t);
    constexpr size_t kMappedBlock = size_t{128} << 10;
    constexpr size_t kPage = 4096;
    if (bytes >= kMappedBlock) return (bytes + kWord + kPage - 1) & ~(kPage - 1);
    const size_t block = (bytes + kWord + 2 * kWord - 1) & ~(2 * kWord - 1);
    return block < 4 * kWord ? 4 * kWord : block;
}

// What the reader's objects take on the heap, the larger of the stand-in's
// and the platform's where they differ, from the sizes of the objects on the
// host being built for. Measured with a counting allocator (glibc) on x86-64
// with both builds and on 32-bit ARM with the stand-in: each figure below is
// at least what was measured.
struct HeapCost {
    // The block of counts that the platform's RefBase makes beside each
    // object (the stand-in's keeps its count inside): 32 bytes on x86-64.
    static constexpr size_t kCountBlock = heapBlockCost(sizeof(void*) + 4 * sizeof(int32_t));
    // The header of a buffer the platform shares (a String8's bytes, the
    // array of a KeyedVector): 24 bytes on x86-64.
    static constexpr size_t kSharedBufferHeader = 4 * sizeof(uint32_t) + sizeof(size_t);

    // A reference-counted object: its block, and the platform's count block.
    template <typename T>
    static constexpr size_t refCounted() {
        return heapBlockCost(sizeof(T)) + kCountBlock;
    }
    // A value from the read's pool: its count block (its slot is charged with
    // its chunk, valueChunk()).
    static constexpr size_t pooledValue() { return kCountBlock; }
    // A chunk of the value pool.
    static constexpr size_t valueChunk() { return heapBlockCost(sizeof(ValueChunk)); }
    // A String8 of `length` bytes: none when empty. A String8 larger than a
    // pointer (the stand-in's) keeps texts of up to its size less two words
    // and the zero inside itself, longer ones in a block of their bytes and
    // the zero; one of a pointer's size (the platform's) keeps every other
    // text in a shared buffer: its bytes, the zero and the buffer's header.
    static constexpr size_t string(size_t length) {
        if (length == 0) return 0;
        if (sizeof(String8) > sizeof(const char*)) {
            return length < sizeof(String8) - 2 * sizeof(void*) ? 0 : heapBlockCost(length + 1);
        }
        return heapBlockCost(length + 1 + kSharedBufferHeader);
    }
    // The String8 of a string value, made with new, holding `length` bytes.
    static constexpr size_t stringValue(size_t length) {
        return heapBlockCost(sizeof(String8)) + string(length);
    }
    // One node of a List<T>: two links and the element.
    template <typename T>
    static constexpr size_t listNode() {
        return heapBlockCost(2 * sizeof(void*) + sizeof(T));
    }
    // A List<T> made with new, and the end node the platform's list makes.
    template <typename T>
    static constexpr size_t list() {
        return heapBlockCost(sizeof(List<T>)) + listNode<T>();
    }
    // One entry's place in the array of a map (KeyedVector), and what the
    // array's block adds to its entries once per map (header and rounding).
    static constexpr size_t mapSlot() { return sizeof(String8) + sizeof(sp<TypedValue>); }
    static constexpr size_t kMapSlotsOverhead = heapBlockCost(kSharedBufferHeader);
    // A map of a map array: the map and its node in the list.
    static constexpr size_t mapElement() {
        return refCounted<FlattenableMap>() + listNode<sp<FlattenableMap>>();
    }
    // The array of `count` gathered entries.
    static constexpr size_t gathered(size_t count) {
        return count == 0 ? 0 : heapBlockCost(count * sizeof(PendingEntry));
    }
};

// This library's rule: any text of up to kReadWholeBytes reads whole. The
// units of text that cost the most per byte are a '\' in a map array (an
// empty map) and "=\" there (a map of one entry, empty key and empty string;
// two bytes); kFixedReadCost is what a read takes besides its elements at
// most (its top entry, the first value chunk, the entries' room ahead).
inline constexpr size_t kReadWholeBytes = 4096;
inline constexpr size_t kFixedReadCost = 16 * 1024;
inline constexpr size_t kEmptyMapByte = HeapCost::mapElement();
// A value's share of its chunk, and the two bytes of "=\" halved, rounded up.
inline constexpr size_t kChunkShare =
    (HeapCost::valueChunk() + kValuesPerChunk - 1) / kValuesPerChunk;
inline constexpr size_t kEmptyEntryMapByte =
    (HeapCost::mapElement() + HeapCost::mapSlot() + HeapCost::kMapSlotsOverhead +
     HeapCost::pooledValue() + kChunkShare + HeapCost::stringValue(0) + 1) /
    2;
inline constexpr size_t kCostliestByte =
    kEmptyMapByte > kEmptyEntryMapByte ? kEmptyMapByte : kEmptyEntryMapByte;
static_assert(FlattenableMap::kHeapBytesPerRead >=
                  kReadWholeBytes * (kCostliestByte - FlattenableMap::kHeapBytesPerTextByte) +
                      kFixedReadCost,
              "a text of up to 4 KiB reads whole");
}  // namespace maptext
}  // namespace android
