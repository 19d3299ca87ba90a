// sp<T>: a strong pointer to an object with an intrusive reference count
// (incStrong/decStrong, as RefBase offers).
//
// Taking a pointer or copying takes a strong reference; destruction, clear()
// and reassignment release it. A moved-from sp is null; moving an sp into
// itself changes nothing.
//
// Host additions, which the platform's sp lacks, are marked as such and
// hidden when RIVO_PLATFORM_API_ONLY is defined.
#pragma once

#include <cstddef>
#include <utility>

namespace android {
// The stand-in's own symbols: see <rivo_standin/config.h>.
inline namespace rivo_standin {

template <typename T>
class sp {
public:
    constexpr sp() noexcept : mPtr(nullptr) {}
    constexpr sp(std::nullptr_t) noexcept : mPtr(nullptr) {}  // NOLINT
    sp(T* other) : mPtr(other) {  // NOLINT: implicit, as on the platform
        if (mPtr) mPtr->incStrong(this);
    }
    sp(const sp<T>& other) : mPtr(other.mPtr) {
        if (mPtr) mPtr->incStrong(this);
    }
    // No count changes here: the reference moves with the pointer, and nulling the source keeps
    // its destructor from releasing it a second time.
    sp(sp<T>&& other) noexcept : mPtr(other.mPtr) { other.mPtr = nullptr; }
    template <typename U>
    sp(U* other) : mPtr(other) {  // NOLINT
        if (mPtr) mPtr->incStrong(this);
    }
    template <typename U>
    sp(const sp<U>& other) : mPtr(other.get()) {  // NOLINT
        if (mPtr) mPtr->incStrong(this);
    }
    template <typename U>
    sp(sp<U>&& other) noexcept : mPtr(other.release()) {}  // NOLINT

    ~sp() {
        if (mPtr) mPtr->decStrong(this);
    }

    sp& operator=(const sp<T>& other) {
        T* const old = mPtr;
        if (other.mPtr) other.mPtr->incStrong(this);
        mPtr = other.mPtr;
        if (old) old->decStrong(this);
        return *this;
    }
    sp& operator=(sp<T>&& other) noexcept {
        if (this == &other) return *this;
        T* const old = mPtr;
        mPtr = other.mPtr;
        other.mPtr = nullptr;
        if (old) old->decStrong(this);
        return *this;
    }
    sp& operator=(T* other) {
        T* const old = mPtr;
        if (other) other->incStrong(this);
        mPtr = other;
        if (old) old->decStrong(this);
        return *this;
    }
    sp& operator=(std::nullptr_t) {
        clear();
        return *this;
    }
    template <typename U>
    sp& operator=(const sp<U>& other) {
        return *this = static_cast<T*>(other.get());
    }
    template <typename U>
    sp& operator=(sp<U>&& other) noexcept {
        T* const old = mPtr;
        mPtr = other.release();
        if (old) old->decStrong(this);
        return *this;
    }

#ifndef RIVO_PLATFORM_API_ONLY
    // Host addition: makes a new T from `args` and holds it.
    template <typename... Args>
    static sp<T> make(Args&&... args) {
        return sp<T>(new T(std::forward<Args>(args)...));
    }
#endif

    void clear() {
        T* const old = mPtr;
        // Nulled first, so a destructor run by decStrong() that reaches this sp finds it empty and
        // cannot release twice.
        mPtr = nullptr;
        if (old) old->decStrong(this);
    }

    T* get() const noexcept { return mPtr; }
    T& operator*() const noexcept { return *mPtr; }
    T* operator->() const noexcept { return mPtr; }
    explicit operator bool() const noexcept { return mPtr != nullptr; }

private:
    // Lets sp<T> call the private release() of sp<U>.
    template <typename U>
    friend class sp;

    // Gives up the reference without releasing it (moves between sp of
    // different types).
    T* release() noexcept {
        T* const p = mPtr;
        mPtr = nullptr;
        return p;
    }

    // Null, or a pointer for which this sp owes exactly one decStrong().
    T* mPtr;
};

// The comparisons look at addresses only: two sp are equal when they hold the same object, not
// when two objects have equal content, and no count is touched.
template <typename T, typename U>
bool operator==(const sp<T>& a, const sp<U>& b) noexcept {
    return a.get() == b.get();
}
template <typename T, typename U>
bool operator!=(const sp<T>& a, const sp<U>& b) noexcept {
    return a.get() != b.get();
}
template <typename T, typename U>
bool operator==(const sp<T>& a, const U* b) noexcept {
    return a.get() == b;
}
template <typename T, typename U>
bool operator!=(const sp<T>& a, const U* b) noexcept {
    return a.get() != b;
}
template <typename T, typename U>
bool operator==(const T* a, const sp<U>& b) noexcept {
    return a == b.get();
}
template <typename T, typename U>
bool operator!=(const T* a, const sp<U>& b) noexcept {
    return a != b.get();
}
template <typename T>
bool operator==(const sp<T>& a, std::nullptr_t) noexcept {
    return a.get() == nullptr;
}
template <typename T>
bool operator!=(const sp<T>& a, std::nullptr_t) noexcept {
    return a.get() != nullptr;
}
template <typename T>
bool operator==(std::nullptr_t, const sp<T>& a) noexcept {
    return a.get() == nullptr;
}
template <typename T>
bool operator!=(std::nullptr_t, const sp<T>& a) noexcept {
    return a.get() != nullptr;
}
template <typename T, typename U>
bool operator<(const sp<T>& a, const sp<U>& b) noexcept {
    return a.get() < b.get();
}

}  // namespace rivo_standin
}  // namespace android
