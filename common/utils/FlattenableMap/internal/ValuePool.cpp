#include "FlattenableMap/internal/ValuePool.h"

#include <cstddef>
#include <new>
#include <utility>

namespace android {
namespace [[gnu::visibility("hidden")]] maptext {
namespace {

// The slots given back on this thread while a SlotGathering lives, not yet
// taken off their chunk's count: `count` of `chunk`.
struct GatheredSlots {
    ValueChunk* chunk = nullptr;
    uint32_t count = 0;
    bool gathering = false;
};
// Read at each value's deletion: the initial-exec model makes that one
// load. The platform's linker keeps that model for libraries loaded at
// start only, so there the default one is used.
#if defined(__ANDROID__)
thread_local GatheredSlots tGathered;
#else
__attribute__((tls_model("initial-exec"))) thread_local GatheredSlots tGathered;
#endif

// Gives back the slot of a value of `chunk` that has gone: at once, or
// gathered while a SlotGathering lives on this thread.
void giveBackSlot(ValueChunk* chunk) {
    GatheredSlots& gathered = tGathered;
    if (!gathered.gathering) {
        releaseSlots(chunk, 1);
        return;
    }
    if (gathered.chunk == chunk) {
        ++gathered.count;
        return;
    }
    if (gathered.chunk != nullptr) releaseSlots(gathered.chunk, gathered.count);
    gathered.chunk = chunk;
    gathered.count = 1;
}

// A value in slot kSlot of its chunk. The slot is known from the dynamic
// type, so a value carries no pointer to its chunk: the deleting destructor
// of PooledValue<kSlot> calls this class's operator delete, which finds the
// chunk from the value's address.
template <size_t kSlot>
class PooledValue final : public TypedValue {
public:
    static void* operator new(size_t, void* slot) noexcept { return slot; }
    // Only reached if construction failed, which it cannot: nothing to undo.
    static void operator delete(void*, void*) noexcept {}
    static void operator delete(void* value) noexcept {
        unsigned char* const slot = static_cast<unsigned char*>(value);
        unsigned char* const chunk =
            slot - offsetof(ValueChunk, slots) - kSlot * sizeof(TypedValue);
        giveBackSlot(reinterpret_cast<ValueChunk*>(chunk));
    }
};

template <size_t kSlot>
TypedValue* constructIn(void* slot) {
    static_assert(sizeof(PooledValue<kSlot>) == sizeof(TypedValue),
                  "a pooled value fills its slot");
    return new (slot) PooledValue<kSlot>();
}

using Construct = TypedValue* (*)(void*);

// constructIn<i> for every slot i.
template <typename Slots>
struct ConstructTable;
template <size_t... kSlots>
struct ConstructTable<std::index_sequence<kSlots...>> {
    static constexpr Construct kIn[] = {&constructIn<kSlots>...};
};
using Constructors = ConstructTable<std::make_index_sequence<kValuesPerChunk>>;

}  // namespace

void releaseSlots(ValueChunk* chunk, uint32_t count) {
    // acq_rel: what was done with each value happens before the chunk is freed.
    if (chunk->live.fetch_sub(count, std::memory_order_acq_rel) == count) delete chunk;
}

SlotGathering::SlotGathering() : mOutermost(!tGathered.gathering) { tGathered.gathering = true; }

SlotGathering::~SlotGathering() {
    if (!mOutermost) return;
    GatheredSlots& gathered = tGathered;
    gathered.gathering = false;
    if (gathered.chunk == nullptr) return;
    ValueChunk* const chunk = gathered.chunk;
    gathered.chunk = nullptr;
    releaseSlots(chunk, gathered.count);
}

TypedValue* ValuePool::newValue() {
    if (mChunk == nullptr) {
        mChunk = new ValueChunk;
        mChunk->live.store(kValuesPerChunk, std::memory_order_relaxed);
        mUsed = 0;
    }
    const size_t slot = mUsed++;
    TypedValue* const value = Constructors::kIn[slot](mChunk->slots[slot]);
    // A chunk with every slot handed out is left to its values.
    if (mUsed == kValuesPerChunk) mChunk = nullptr;
    return value;
}

}  // namespace maptext
}  // namespace android
