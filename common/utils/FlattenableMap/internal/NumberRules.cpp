#include "FlattenableMap/internal/NumberRules.h"

#include <float.h>
#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cstdint>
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

namespace {

// Floats are rounded once, to float, where the host evaluates them: only
// then is one float division correctly rounded.
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
constexpr bool kFloatDivisionRounds = true;
#else
constexpr bool kFloatDivisionRounds = false;
#endif

// Sets `*value` to the float nearest [p, end) and returns true when the text
// is an optional '-' and then at most 9 bytes: decimal digits (at least
// one) with at most one '.' among them, whose digits make an integer of at
// most 2^24. Then the integer and
// the power of ten are floats exactly, and their quotient, rounded once, is
// the float nearest the text, as strtof gives it. Returns false, `*value`
// left, for every other text.
bool readShortDecimal(const char* p, const char* end, float* value) {
    if (!kFloatDivisionRounds) return false;
    constexpr uint32_t kMaxExact = uint32_t{1} << 24;
    static constexpr float kPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f};
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    // Nine digits at most: their integer fits in 32 bits, checked once.
    constexpr ptrdiff_t kMaxBytes = 9;
    if (end - p > kMaxBytes) return false;
    uint32_t digits = 0;
    const char* point = nullptr;
    bool anyDigit = false;
    for (const char* q = p; q != end; ++q) {
        const unsigned digit = static_cast<unsigned char>(*q) - unsigned{'0'};
        if (digit <= 9) {
            digits = digits * 10 + digit;
            anyDigit = true;
        } else if (*q == '.' && point == nullptr) {
            point = q;
        } else {
            return false;
        }
    }
    if (!anyDigit || digits > kMaxExact) return false;
    const ptrdiff_t fractionDigits = point != nullptr ? end - point - 1 : 0;
    const float magnitude = static_cast<float>(digits) / kPowersOfTen[fractionDigits];
    *value = negative ? -magnitude : magnitude;
    return true;
}

}  // namespace

float readFloat(const char* p, const char* end) {
    float value;
    if (readShortDecimal(p, end, &value)) return value;
#if defined(__cpp_lib_to_chars)
    // from_chars reads these the same as strtof does.
    const char* const digits = p != end && *p == '-' ? p + 1 : p;
    const bool hexPrefix =
        end - digits > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    if (digits != end && (isDigit(*digits) || *digits == '.') && !hexPrefix) {
        if (std::from_chars(p, end, value).ec == std::errc()) return value;
    }
#endif
    return readFloatByStrtof(p, end);
}

}  // namespace maptext
}  // namespace android
