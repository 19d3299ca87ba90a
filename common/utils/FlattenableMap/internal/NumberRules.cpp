#include "FlattenableMap/internal/NumberRules.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <string>
#include <system_error>
#include <version>

namespace android {
namespace [[gnu::visibility("hidden")]] maptext {

float readFloatByStrtof(const char* p, const char* end) {
    // The copy is kept inside the string object for the short texts that come here.
    const std::string copy(p, end);
    // Made once and kept for the life of the process; every thread may use it.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    if (cLocale == static_cast<locale_t>(0)) return strtof(copy.c_str(), nullptr);
    return strtof_l(copy.c_str(), nullptr, cLocale);
}

float readFloat(const char* p, const char* end) {
#if defined(__cpp_lib_to_chars)
    // from_chars reads these the same as strtof does.
    const char* const digits = p != end && *p == '-' ? p + 1 : p;
    const bool hexPrefix =
        end - digits > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    if (digits != end && (isDigit(*digits) || *digits == '.') && !hexPrefix) {
        float value;
        if (std::from_chars(p, end, value).ec == std::errc()) return value;
    }
#endif
    return readFloatByStrtof(p, end);
}

}  // namespace maptext
}  // namespace android
