// RefBase: the base of reference-counted objects held by sp<T>.
//
// The strong count is an atomic inside the object itself, so an object costs
// one allocation. It may change on any thread. The object is deleted through
// its virtual destructor when its last strong reference is released.
#pragma once

#include <atomic>
#include <cstdint>

#include <utils/StrongPointer.h>

namespace android {
// The stand-in's own symbols: see <rivo_standin/config.h>.
inline namespace rivo_standin {

class RefBase {
public:
    // Takes a strong reference. The first one ever taken calls onFirstRef().
    void incStrong(const void* id) const {
        if (mStrong.fetch_add(1, std::memory_order_relaxed) == 0) firstRef(id);
    }
    // Releases a strong reference. The last one calls onLastStrongRef() and
    // then deletes the object. acq_rel: every write made through other
    // references happens before the destructor runs.
    void decStrong(const void* id) const {
        if (mStrong.fetch_sub(1, std::memory_order_acq_rel) == 1) lastStrongRef(id);
    }
    // The current number of strong references (for tests and diagnostics).
    int32_t getStrongCount() const;

    // Flags for onIncStrongAttempted.
    enum { FIRST_INC_STRONG = 0x0001 };

protected:
    RefBase();
    // Slot order of the virtual operations: destructor, onFirstRef,
    // onLastStrongRef, onIncStrongAttempted, onLastWeakRef.
    virtual ~RefBase();
    virtual void onFirstRef();
    virtual void onLastStrongRef(const void* id);
    virtual bool onIncStrongAttempted(uint32_t flags, const void* id);
    virtual void onLastWeakRef(const void* id);

private:
    void firstRef(const void* id) const;
    void lastStrongRef(const void* id) const;

    RefBase(const RefBase&) = delete;
    RefBase& operator=(const RefBase&) = delete;

    mutable std::atomic<int32_t> mStrong;
};

// A RefBase whose count is all there is: LightRefBase<T> deletes as T.
template <class T>
class LightRefBase {
public:
    LightRefBase() : mCount(0) {}
    void incStrong(const void*) const { mCount.fetch_add(1, std::memory_order_relaxed); }
    void decStrong(const void*) const {
        if (mCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete static_cast<const T*>(this);
    }
    int32_t getStrongCount() const { return mCount.load(std::memory_order_relaxed); }

protected:
    ~LightRefBase() = default;

private:
    mutable std::atomic<int32_t> mCount;
};

}  // namespace rivo_standin
}  // namespace android
