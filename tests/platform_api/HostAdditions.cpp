// One use of each host addition of the stand-in, chosen by -DRIVO_HOST_<NAME>
// (CheckHostAdditions.cmake). Each must compile against the stand-in, and
// must not compile against it with RIVO_PLATFORM_API_ONLY, nor against the
// platform's own headers.
#include <android/log.h>
#include <utils/List.h>
#include <utils/RefBase.h>
#include <utils/String16.h>
#include <utils/String8.h>
#include <utils/StrongPointer.h>

namespace {

struct Counted : android::RefBase {};

[[maybe_unused]] void useHostAddition() {
#if defined(RIVO_HOST_SP_MAKE)
    android::sp<Counted> made = android::sp<Counted>::make();
#elif defined(RIVO_HOST_STRING16_C_STR)
    (void)android::String16("a").c_str();
#elif defined(RIVO_HOST_STRING16_IS_EMPTY)
    (void)android::String16("a").isEmpty();
#elif defined(RIVO_HOST_STRING8_IMPLICIT)
    android::String8 text = "a";
    (void)text;
#elif defined(RIVO_HOST_STRING8_RESERVE)
    android::String8().reserve(8);
#elif defined(RIVO_HOST_STRING8_INLINE_CAPACITY)
    (void)android::String8::kInlineCapacity;
#elif defined(RIVO_HOST_LIST_IS_EMPTY)
    (void)android::List<int>().isEmpty();
#elif defined(RIVO_HOST_LIST_EMPLACE_BACK)
    android::List<int>().emplace_back(1);
#elif defined(RIVO_HOST_LIST_EMPLACE)
    android::List<int> list;
    list.emplace(list.end(), 1);
#elif defined(RIVO_HOST_LIST_CONST_ITERATOR_FROM_ITERATOR)
    android::List<int> list;
    android::List<int>::const_iterator it = list.begin();
    (void)it;
#elif defined(RIVO_HOST_LOG_MESSAGE)
    (void)sizeof(struct __android_log_message);
#elif defined(RIVO_HOST_LOG_STDERR_LOGGER)
    const struct __android_log_message* none = nullptr;
    if (none != nullptr) __android_log_stderr_logger(none);
#elif defined(RIVO_HOST_LOG_PAYLOAD_LIMIT)
    (void)LOGGER_ENTRY_MAX_PAYLOAD_TEXT;
#else
#error "no RIVO_HOST_<NAME> given"
#endif
}

}  // namespace
