// The half of CoexistWithLibutils built against the platform's own headers:
// its String8 and String16 are those of the platform's libutils.
#include <cstddef>

#include <utils/String16.h>
#include <utils/String8.h>

extern "C" size_t platformUtf8RoundTrip(const char* text) {
    const android::String16 wide(text);
    const android::String8 narrow(wide);
    return narrow.length();
}
