#include <utils/RefBase.h>

namespace android {
inline namespace rivo_standin {

RefBase::RefBase() : mStrong(0) {}

RefBase::~RefBase() = default;

void RefBase::firstRef(const void* /*id*/) const { const_cast<RefBase*>(this)->onFirstRef(); }

void RefBase::lastStrongRef(const void* id) const {
    RefBase* const self = const_cast<RefBase*>(this);
    self->onLastStrongRef(id);
    delete self;
}

// With relaxed ordering the value may be out of date on return.
int32_t RefBase::getStrongCount() const { return mStrong.load(std::memory_order_relaxed); }

void RefBase::onFirstRef() {}
void RefBase::onLastStrongRef(const void* /*id*/) {}
bool RefBase::onIncStrongAttempted(uint32_t flags, const void* /*id*/) {
    return (flags & FIRST_INC_STRONG) != 0;
}
void RefBase::onLastWeakRef(const void* /*id*/) {}

}  // namespace rivo_standin
}  // namespace android
