// Links the stand-in build of librivo_utils and the platform's own libutils
// into one program and uses both: a map through the stand-in, strings
// through libutils (PlatformSide.cpp). Each must bind to its own
// definitions: the library's log lines reach the stand-in's logger, the
// platform's strings convert as its own code does, and the process exits
// cleanly (libutils' static strings are destroyed by libutils). Exits 0
// when all agrees.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <FlattenableMap.h>
#include <android/log.h>
#include <utils/String8.h>

extern "C" size_t platformUtf8RoundTrip(const char* text);

namespace {

// "grüße": 5 characters, 7 bytes of UTF-8.
const char kText[] = "gr\303\274\303\237e";

int gLibraryLines = 0;

void countLibraryLine(const struct __android_log_message* message) {
    if (message->tag != nullptr && std::strcmp(message->tag, "FlattenableMap") == 0) {
        ++gLibraryLines;
    }
}

}  // namespace

int main() {
    __android_log_set_logger(countLibraryLine);
    android::sp<android::FlattenableMap> map = new android::FlattenableMap;
    map->set("a=b", 1);  // refused, with one warning line
    map->set("name", android::String8(kText));
    android::sp<android::FlattenableMap> copy = new android::FlattenableMap;
    copy->unflatten(map->flatten());
    if (copy->flatten() != map->flatten() || copy->size() != 1) {
        std::fprintf(stderr, "the map did not read back\n");
        return 1;
    }
    if (gLibraryLines != 1) {
        std::fprintf(stderr, "the stand-in's logger saw %d library lines, expected 1\n",
                     gLibraryLines);
        return 1;
    }
    // Through the platform's UTF-16 and back.
    const size_t length = platformUtf8RoundTrip(kText);
    if (length != sizeof kText - 1) {
        std::fprintf(stderr, "the platform's String8 of String16(\"%s\") has %zu bytes\n", kText,
                     length);
        return 1;
    }
    __android_log_set_logger(nullptr);
    std::printf("the stand-in and the platform's libutils share the process\n");
    return 0;
}
