/*
 * Turns bytes into base64 and back, and builds the JSON texts and member names for bytes that may
 * not be UTF-8. Both directions work on 24-bit groups, three bytes against four digits. The
 * decoder accepts just the text that the encoder would write, so the round trip is exact both
 * ways. The functions keep no state; the set of used names belongs to the caller.
 */
#include "JsonBytes.h"

#include <cstdint>

#include "Json.h"
#include "Text.h"

namespace rivo_tool {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of a base64 digit, or -1.
int digitValue(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The casts through unsigned char keep a byte from 0x80 up from sign-extending over its
        // neighbours. "Man" is 0x4D616E, digits 19, 22, 5, 46: "TWFu".
        const uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                               static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1]))
                                   << 8 |
                               static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[group >> 18];
        out += kAlphabet[(group >> 12) & 63];
        out += kAlphabet[(group >> 6) & 63];
        out += kAlphabet[group & 63];
    }
    const size_t rest = bytes.size() - i;
    if (rest != 0) {
        uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest == 2)
            group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += kAlphabet[group >> 18];
        out += kAlphabet[(group >> 12) & 63];
        out += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

bool base64Decode(std::string_view text, std::string& bytes) {
    bytes.clear();
    // Keeps text[i + 3] in range below; empty text passes and gives no bytes.
    if (text.size() % 4 != 0) return false;
    bytes.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Padding only at the end: "xx==" or "xxx=".
        const size_t padding =
            last ? (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=') : 0;
        uint32_t group = 0;
        for (size_t j = 0; j < 4 - padding; ++j) {
            const int value = digitValue(text[i + j]);
            // This also rejects a '=' before the final padding.
            if (value < 0) return false;
            group = group << 6 | static_cast<uint32_t>(value);
        }
        // Lines the digits up at 24 bits: "TQ==" gives 0x4D0, then 0x4D0000, the byte 0x4D. "TR=="
        // leaves 0x1000 in the dropped bits and is refused.
        group <<= 6 * padding;
        bytes += static_cast<char>(group >> 16);
        if (padding < 2) bytes += static_cast<char>((group >> 8) & 0xFF);
        if (padding < 1) bytes += static_cast<char>(group & 0xFF);
        // The bits that the padding drops must be zero: one text per bytes.
        if ((padding == 1 && (group & 0xFF) != 0) || (padding == 2 && (group & 0xFFFF) != 0)) {
            return false;
        }
    }
    return true;
}

std::string compactJsonText(std::string_view bytes) {
    // The check comes first because dump() throws on invalid UTF-8.
    if (firstInvalidUtf8(bytes) == bytes.size()) return Json(std::string(bytes)).dump();
    return std::string("{\"") + kBytesMember + "\":\"" + base64Encode(bytes) + "\"}";
}

std::string keyLabel(std::string_view key, std::unordered_set<std::string>& taken) {
    const std::string quoted = quote(key);
    const std::string base = quoted.substr(1, quoted.size() - 2);
    std::string label = base;
    // With "k" and "k#2" taken, the label is "k#3".
    for (size_t n = 2; taken.count(label) != 0; ++n) label = base + "#" + std::to_string(n);
    taken.insert(label);
    return label;
}

}  // namespace rivo_tool
