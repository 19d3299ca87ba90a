// Names of status, event and info codes; FourCC codes to text and back.
#include <CoreUtils.h>

#include <cstddef>

namespace android {
namespace {

// Maps integer codes to fixed names by range, and converts four-byte codes between number and
// text. Negative codes index a table, while positive ones go through switches with a fallback text
// for each range. The names are string literals, so callers must not free them. Both FourCC
// directions treat the first character as the most significant byte.
constexpr int kFirstNamedError = -9999;
// Names of the error codes kFirstNamedError, kFirstNamedError + 1, ...
constexpr const char* kErrorNames[] = {
    "RIVO_ERROR_WRONG_FORMAT",          // -9999
    "RIVO_ERROR_RECORDING_PROXY_DEAD",  // -9998
    "RIVO_ERROR_INVALID",               // -9997
    "RIVO_ERROR_NOT_EXIST",             // -9996
    "RIVO_ERROR_INIT_FAIL",             // -9995
    "RIVO_ERROR_NO_INIT",               // -9994
    "RIVO_ERROR_INSUFFICIENT_MEMORY",   // -9993
    "RIVO_ERROR_MALFORMED",             // -9992
    "RIVO_ERROR_WRITE_FAIL",            // -9991
    "RIVO_ERROR_INVALID_OPERATION",     // -9990
    "RIVO_ERROR_PREPARE_FAIL",          // -9989
    "RIVO_ERROR_START_FAIL",            // -9988
    "RIVO_ERROR_STOP_FAIL",             // -9987
    "RIVO_ERROR_NO_DATA",               // -9986
};
constexpr int kLastNamedError =
    kFirstNamedError + static_cast<int>(sizeof kErrorNames / sizeof kErrorNames[0]) - 1;
// Catches an added or dropped name at build time, but not two names swapped.
static_assert(kLastNamedError == -9986, "one name per error code from -9999 to -9986");

constexpr int kFirstInfoCode = 10000;

}  // namespace

const char* CoreUtils::getEventString(int code) {
    if (code < 0) {
        // Both bounds are inclusive, keeping the index within 0 to 13: -9996 gives index 3,
        // RIVO_ERROR_NOT_EXIST.
        if (code >= kFirstNamedError && code <= kLastNamedError) {
            return kErrorNames[code - kFirstNamedError];
        }
        return "internal error, refer MediaErrors.h";
    }
    if (code == 0) return "";
    // 10000 itself falls through to the info switch and gives "internal info".
    if (code < kFirstInfoCode) {
        switch (code) {
            case 3001: return "RIVO_EVENT_INFO";
            case 3002: return "RIVO_EVENT_ERROR";
            default: return "internal event";
        }
    }
    switch (code) {
        case 10001: return "RIVO_INFO_REACHED_EOS";
        case 10002: return "RIVO_INFO_COMPLETION_STATUS";
        case 10003: return "RIVO_INFO_RECORDER_UNINITIALIZED";
        default: return "internal info";
    }
}

// 0x31323334 gives "1234".
String8 CoreUtils::makeFourCCString(unsigned int code) {
    return String8::format("%c%c%c%c", static_cast<int>((code >> 24) & 0xFF),
                           static_cast<int>((code >> 16) & 0xFF),
                           static_cast<int>((code >> 8) & 0xFF), static_cast<int>(code & 0xFF));
}

unsigned int CoreUtils::makeFourCCNumber(String8 text) {
    // Library rule: only the text's own bytes are read; a text shorter than
    // four bytes counts the missing ones as 0.
    const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(text.c_str());
    const size_t available = text.length() < 4 ? text.length() : 4;
    unsigned int code = 0;
    for (size_t i = 0; i < 4; ++i) {
        // Missing bytes still shift the code, so "AB" gives 0x41420000. Reading bytes as unsigned
        // keeps values from 0x80 up from sign-extending over earlier characters.
        code = (code << 8) | (i < available ? bytes[i] : 0u);
    }
    return code;
}

}  // namespace android
