// The word-at-a-time scans of the map-text reader against byte-by-byte
// references, at every start alignment 0-7 and every length 0-64, over texts
// dense and sparse in the bytes looked for. Each text is a heap block of its
// own that ends where the text ends, so that a read past the end shows under
// AddressSanitizer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "FlattenableMap/internal/ByteScan.h"

namespace android {
namespace maptext {
namespace {

const char* referenceFindFirst(const char* begin, const char* end, char byte) {
    for (const char* p = begin; p != end; ++p) {
        if (*p == byte) return p;
    }
    return nullptr;
}

const char* referenceFindLast(const char* begin, const char* end, char byte) {
    const char* found = nullptr;
    for (const char* p = begin; p != end; ++p) {
        if (*p == byte) found = p;
    }
    return found;
}

const char* referenceMatchingBracket(const char* open, const char* end) {
    size_t depth = 1;
    for (const char* p = open + 1; p != end; ++p) {
        if (*p == '[') ++depth;
        if (*p == ']' && --depth == 0) return p;
    }
    return nullptr;
}

size_t referenceCount(const char* begin, const char* end, char byte) {
    size_t count = 0;
    for (const char* p = begin; p != end; ++p) count += *p == byte ? 1 : 0;
    return count;
}

// The alphabets the texts are drawn from: the bytes looked for among others,
// and (kNearMisses) bytes that differ from them in one bit, a zero byte, and
// the bytes looked for plus 0x80, which a sloppy test for equal bytes takes
// for a match.
const char kNearMisses[] = "[]\x5A\x5C\x5E\x7B\x7D\x01\x00\x80\xFF\xDB\xDD,\xAC;\xBB@\xC0";
const std::string kAlphabets[] = {
    std::string("[]"),
    std::string("[]a,;\\"),
    std::string("[]]]]]]]]]]"),
    std::string("[[[[[[[]"),
    std::string("aaaaaaaaaaaaaaaaaaaaaaaaa[],;\\@"),
    std::string("aaaaaaaaaa=;[="),
    std::string(kNearMisses, sizeof kNearMisses - 1),
};

class TextAt {
public:
    // A text of `length` bytes starting `alignment` bytes into its block.
    TextAt(size_t alignment, size_t length)
        : mBlock(new char[alignment + length]),
          mBegin(mBlock.get() + alignment),
          mEnd(mBegin + length) {}
    char* begin() const { return mBegin; }
    char* end() const { return mEnd; }

private:
    std::unique_ptr<char[]> mBlock;
    char* mBegin;
    char* mEnd;
};

// Calls check(text) for every alignment 0-7, every length 0-64, each
// alphabet and a few random fills of each.
template <typename Check>
void forEveryText(Check check) {
    std::mt19937 random(13);
    for (size_t alignment = 0; alignment < 8; ++alignment) {
        for (size_t length = 0; length <= 64; ++length) {
            for (const std::string& alphabet : kAlphabets) {
                for (int fill = 0; fill < 6; ++fill) {
                    TextAt text(alignment, length);
                    for (char* p = text.begin(); p != text.end(); ++p) {
                        *p = alphabet[random() % alphabet.size()];
                    }
                    SCOPED_TRACE(testing::Message()
                                 << "alignment " << alignment << " length " << length << " text "
                                 << testing::PrintToString(std::string(text.begin(), text.end())));
                    check(text);
                    if (testing::Test::HasFailure()) return;
                }
            }
        }
    }
}

TEST(ByteScanTest, FindFirstAndLastMatchTheByteLoop) {
    forEveryText([](const TextAt& text) {
        for (const char byte : {'[', ']', ',', ';', '\\', '@', '\0', '\x80', '\xDB'}) {
            EXPECT_EQ(findFirst(text.begin(), text.end(), byte),
                      referenceFindFirst(text.begin(), text.end(), byte))
                << int(byte);
            EXPECT_EQ(findLast(text.begin(), text.end(), byte),
                      referenceFindLast(text.begin(), text.end(), byte))
                << int(byte);
        }
    });
}

// The '=' that ends a key and the ';' that ends its value, found in one scan,
// against two byte loops; the ';' is not looked for after "=[".
TEST(ByteScanTest, SeparatorThenTerminatorMatchesTheByteLoops) {
    struct Bytes {
        char separator;
        char terminator;
        char stop;
    };
    forEveryText([](const TextAt& text) {
        for (const Bytes b : {Bytes{'=', ';', '['}, Bytes{',', ';', '['}, Bytes{'[', ']', '['}}) {
            const SeparatorAndTerminator found = findSeparatorThenTerminator(
                text.begin(), text.end(), b.separator, b.terminator, b.stop);
            const char* const separator = referenceFindFirst(text.begin(), text.end(), b.separator);
            EXPECT_EQ(found.separator, separator) << b.separator;
            const bool sought =
                separator != nullptr && (separator + 1 == text.end() || separator[1] != b.stop);
            EXPECT_EQ(found.terminatorSought, sought) << b.separator;
            EXPECT_EQ(
                found.terminator,
                sought ? referenceFindFirst(separator + 1, text.end(), b.terminator) : nullptr)
                << b.separator;
        }
    });
}

TEST(ByteScanTest, CountByteMatchesTheByteLoop) {
    forEveryText([](const TextAt& text) {
        for (const char byte : {'[', ']', ',', '\\', '\0', '\xDB'}) {
            EXPECT_EQ(countByte(text.begin(), text.end(), byte),
                      referenceCount(text.begin(), text.end(), byte))
                << int(byte);
        }
    });
}

// The end of a String8 read as a terminated text: its first zero byte.
TEST(ByteScanTest, TextEndMatchesTheByteLoop) {
    forEveryText([](const TextAt& text) {
        const String8 string(text.begin(), static_cast<size_t>(text.end() - text.begin()));
        const char* const begin = string.c_str();
        const char* const end = begin + string.length();
        const char* const zero = referenceFindFirst(begin, end, '\0');
        EXPECT_EQ(textEnd(string), zero != nullptr ? zero : end);
    });
}

// From every '[' of the text (and from its first byte, taken as the '['
// whatever it is), as the reader calls it.
TEST(ByteScanTest, MatchingBracketMatchesTheByteLoop) {
    forEveryText([](const TextAt& text) {
        for (const char* open = text.begin(); open != text.end(); ++open) {
            if (open != text.begin() && *open != '[') continue;
            EXPECT_EQ(matchingBracket(open, text.end()), referenceMatchingBracket(open, text.end()))
                << "from " << (open - text.begin());
        }
    });
}

// Deep nesting across words: depth above 8 and closes in a later word.
TEST(ByteScanTest, MatchingBracketAcrossWords) {
    for (const size_t depth : {1, 7, 8, 9, 16, 40}) {
        for (const size_t filler : {0, 1, 7, 8, 9}) {
            const std::string text =
                std::string(depth, '[') + std::string(filler, 'x') + std::string(depth, ']') + "]";
            const char* const begin = text.data();
            const char* const end = begin + text.size();
            EXPECT_EQ(matchingBracket(begin, end), begin + 2 * depth + filler - 1)
                << depth << " " << filler;
            EXPECT_EQ(matchingBracket(begin, end - 2), nullptr) << depth << " " << filler;
        }
    }
}

}  // namespace
}  // namespace maptext
}  // namespace android
