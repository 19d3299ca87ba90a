// The pool the values of one read come from: fixed chunks of
// kValuesPerChunk values, each chunk one allocation freed with the last of
// its values.
//
// Lifetime rules:
//  - A pooled value is an ordinary TypedValue to everyone: it is held by sp<>,
//    lives exactly as long as its last strong reference, may be shared by
//    several maps, moved from map to map, and outlive the map and the read
//    that made it. Its bytes are a slot of a chunk; deleting it (the last
//    strong reference let go, on any thread) runs the deleting destructor of
//    its dynamic type, a private subclass whose operator delete gives the
//    slot back to its chunk.
//  - A chunk counts the slots that may still hold a value (atomic). It starts
//    at kValuesPerChunk. Every value deleted takes one off (at once, or with
//    the run of values of its chunk deleted while a SlotGathering lives on
//    that thread, when the run ends); the reader that
//    hands out the slots holds the ones it has not handed out yet, and takes
//    them off at once when it is done with the chunk (when it is destroyed,
//    at the end of the read). Whoever takes the count to zero frees the chunk.
//    A chunk whose slots are all handed out is no longer the reader's: from
//    then on only its values keep it. So one value kept keeps its whole chunk
//    (under 1 KiB) allocated until it goes.
//  - A ValuePool belongs to one read on one thread and is not shared.
//    Releases of values may come from any thread at any time, also while the
//    reader still fills the chunk.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include <TypedValue.h>

namespace android {
namespace [[gnu::visibility("hidden")]] maptext {

// The bytes a chunk takes at most: 768 is one of jemalloc's size classes
// (the allocator of the platform) and a small block of glibc's malloc, so a
// chunk wastes little of the block it is given.
inline constexpr size_t kChunkBytes = 768;
// Values per chunk: as many as fit in kChunkBytes beside the chunk's count,
// which takes one alignment unit of TypedValue (23 values where a
// TypedValue takes 32 bytes, as on 64-bit hosts; 31 where it takes 24).
inline constexpr size_t kValuesPerChunk = (kChunkBytes - alignof(TypedValue)) / sizeof(TypedValue);

// One allocation holding kValuesPerChunk value slots.
struct ValueChunk {
    // The slots that may still hold a value (see above).
    std::atomic<uint32_t> live;
    alignas(TypedValue) unsigned char slots[kValuesPerChunk][sizeof(TypedValue)];
};
static_assert(sizeof(ValueChunk) <= kChunkBytes, "a chunk fits its block");

// Takes `count` slots off the chunk's count and frees it when none is left.
void releaseSlots(ValueChunk* chunk, uint32_t count);

// While one lives on a thread, the slots that the values deleted on that
// thread give back are gathered: a run of values of one chunk takes the
// chunk's count down once, by the run's length, when a value of another
// chunk comes or the outermost gathering ends. A chunk stays allocated until
// then, never longer. Gatherings nest: an inner one adds to the outer one.
// Made where many values go at once (a map's release).
class SlotGathering {
public:
    SlotGathering();
    ~SlotGathering();
    SlotGathering(const SlotGathering&) = delete;
    SlotGathering& operator=(const SlotGathering&) = delete;

private:
    bool mOutermost;
};

class ValuePool {
public:
    ValuePool() = default;
    // Gives back the slots not handed out; the values made live on.
    ~ValuePool() { finish(); }
    ValuePool(const ValuePool&) = delete;
    ValuePool& operator=(const ValuePool&) = delete;

    // A new value, as TypedValue's default constructor makes it (no type,
    // mSize 0, payload cleared), in a slot of the current chunk; a new chunk
    // is taken when there is none. Deleted as any TypedValue. Out of memory
    // ends the process.
    TypedValue* newValue();
    // Whether the next newValue() takes a new chunk.
    bool needsChunk() const { return mChunk == nullptr; }

    // Gives back the slots of the current chunk not handed out yet; the next
    // newValue() takes a new chunk.
    void finish() {
        if (mChunk == nullptr) return;
        ValueChunk* const chunk = mChunk;
        mChunk = nullptr;
        releaseSlots(chunk, static_cast<uint32_t>(kValuesPerChunk - mUsed));
    }

private:
    ValueChunk* mChunk = nullptr;  // the chunk values are handed out from
    size_t mUsed = 0;              // its slots handed out
};

}  // namespace maptext
}  // namespace android
