#include <utils/String16.h>

#include <cstring>
#include <string>

#include <utils/String8.h>

namespace android {
inline namespace rivo_standin {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Decodes one UTF-8 character from [p, end). Returns its code point, or -1 for
// a byte that does not start a well-formed sequence; `p` advances by the
// sequence's length (by one byte for a malformed one).
long decodeUtf8(const unsigned char*& p, const unsigned char* end) {
    // Needs p < end, since this byte is read before any test.
    const unsigned char lead = *p;
    if (lead < 0x80) {
        ++p;
        return lead;
    }
    size_t count;
    long cp;
    long minimum;
    // C0 and C1 are left out because they could only encode values below 0x80, which have a
    // one-byte form.
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 1;
        cp = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 2;
        cp = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 3;
        cp = lead & 0x07;
        minimum = 0x10000;
    } else {
        ++p;
        return -1;
    }
    if (static_cast<size_t>(end - p) <= count) {
        ++p;
        return -1;
    }
    for (size_t i = 1; i <= count; ++i) {
        const unsigned char c = p[i];
        if ((c & 0xC0) != 0x80) {
            // Only the lead is skipped, so the byte that broke the sequence is decoded afresh: C3
            // 41 gives U+FFFD and then 'A'.
            ++p;
            return -1;
        }
        // Each byte adds six bits: for E2 82 AC the value goes from 2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (c & 0x3F);
    }
    // Rejects overlong forms such as E0 80 80, surrogates and values past the Unicode range.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++p;
        return -1;
    }
    p += count + 1;
    return cp;
}

void appendUtf16(std::u16string& out, const char* utf8, size_t length) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
    const unsigned char* const end = p + length;
    // Enough for any input, as a sequence never yields more units than it has bytes.
    out.reserve(out.size() + length);
    while (p < end) {
        const long cp = decodeUtf8(p, end);
        if (cp < 0) {
            out.push_back(kReplacement);
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char16_t>(cp));
        } else {
            // For U+1F600, v is 0xF600 and the pair is 0xD83D, 0xDE00.
            const long v = cp - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        }
    }
}

}  // namespace

String16::String16() = default;

String16::String16(const char* utf8) : String16(utf8, utf8 == nullptr ? 0 : std::strlen(utf8)) {}

String16::String16(const char* utf8, size_t length) { appendUtf16(mUnits, utf8, length); }

String16::String16(const String8& utf8) : String16(utf8.c_str(), utf8.length()) {}

String16::String16(const char16_t* units)
    : String16(units, units == nullptr ? 0 : std::char_traits<char16_t>::length(units)) {}

String16::String16(const char16_t* units, size_t length) {
    // A zero length leaves the pointer untouched, so it may be null.
    if (length != 0) mUnits.assign(units, length);
}

void String16::setTo(const String16& other) {
    if (this != &other) mUnits = other.mUnits;
}

status_t String16::setTo(const char16_t* units, size_t length) {
    if (length == 0) {
        mUnits.clear();
    } else {
        mUnits.assign(units, length);  // assign copes with a source inside mUnits
    }
    return OK;
}

// Orders by unit, not by code point: a surrogate pair sorts before 0xFFFD though its code point is
// higher. Both texts must be terminated; the end of b stops the loop because its zero differs from
// a nonzero *a.
int strcmp16(const char16_t* a, const char16_t* b) {
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<int>(static_cast<char16_t>(*a)) -
           static_cast<int>(static_cast<char16_t>(*b));
}

// UTF-16 to UTF-8 lives here, beside its inverse.
String8::String8(const String16& text) {
    initEmpty();
    const char16_t* p = text.c_str();
    const char16_t* const end = p + text.size();
    // One byte per unit is exact for ASCII; append() grows the storage when other characters need
    // more.
    reserve(text.size());
    while (p < end) {
        unsigned long cp = *p++;
        // A high surrogate without a low one after it falls to the next branch, which leaves the
        // following unit for the next round.
        if (cp >= 0xD800 && cp <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<unsigned long>(*p++) - 0xDC00);
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        char bytes[4];
        size_t n;
        if (cp < 0x80) {
            bytes[0] = static_cast<char>(cp);
            n = 1;
        } else if (cp < 0x800) {
            bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
            bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
            n = 2;
        } else if (cp < 0x10000) {
            bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
            bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
            n = 3;
        } else {
            bytes[0] = static_cast<char>(0xF0 | (cp >> 18));
            bytes[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            bytes[3] = static_cast<char>(0x80 | (cp & 0x3F));
            n = 4;
        }
        append(bytes, n);
    }
}

}  // namespace rivo_standin
}  // namespace android
