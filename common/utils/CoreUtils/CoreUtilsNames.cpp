// Names of status, event and info codes; FourCC codes to text and back.
#include <CoreUtils.h>

#include <cstddef>

#include "CoreUtils/NameTables.h"

namespace android {

const char* CoreUtils::getEventString(int code) {
    for (const names::NamedCode& row : names::kEventNames) {
        if (row.code == code) return row.name;
    }
    if (code < 0) return names::kErrorGroupName;
    if (code == 0) return names::kNoCodeName;
    return code < names::kFirstInfoCode ? names::kEventGroupName : names::kInfoGroupName;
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
