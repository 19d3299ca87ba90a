// The extras block of a Parcel, from two sides of the same input:
//  - readExtra of a parcel that holds the input bytes: it must finish, append
//    no more elements than the data could hold (every string takes at least
//    4 bytes, every time 8), keep what the caller's lists held in front, and
//    leave the position within the data;
//  - writeExtra of valid UTF-8 texts and lists built from the input, behind
//    some earlier data: the earlier data stays, the lists are emptied, the
//    text is unchanged, the block starts with its entry count, and readExtra
//    of the block gives back the text and lists in UTF-16, in order, with the
//    position at the end of the block.
// Aborts when any of that fails.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include <CoreUtils.h>
#include <binder/Parcel.h>
#include <media/stagefright/foundation/AString.h>
#include <utils/List.h>
#include <utils/String16.h>

#include "FuzzSupport.h"

using android::AString;
using android::CoreUtils;
using android::Parcel;
using android::String16;
using namespace rivo_fuzz;

namespace {

// A text of valid UTF-8 without zero bytes, and its UTF-16 form.
struct Text {
    std::string utf8;
    std::u16string utf16;
};

void appendCodePoint(Text& text, char32_t c) {
    if (c < 0x80) {
        text.utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
        text.utf8 += static_cast<char>(0xC0 | (c >> 6));
        text.utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text.utf8 += static_cast<char>(0xE0 | (c >> 12));
        text.utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text.utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text.utf8 += static_cast<char>(0xF0 | (c >> 18));
        text.utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text.utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text.utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
    if (c < 0x10000) {
        text.utf16 += static_cast<char16_t>(c);
    } else {
        text.utf16 += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        text.utf16 += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
}

Text consumeText(FuzzedDataProvider& in) {
    Text text;
    const size_t length = in.ConsumeIntegralInRange<size_t>(0, 40);
    for (size_t i = 0; i < length && in.remaining_bytes() > 0; ++i) {
        char32_t c = 0;
        switch (in.ConsumeIntegralInRange<int>(0, 3)) {
            case 0: c = in.ConsumeIntegralInRange<char32_t>(0x01, 0x7F); break;
            case 1: c = in.ConsumeIntegralInRange<char32_t>(0x80, 0x7FF); break;
            case 2:  // the basic plane without the surrogates
                c = in.ConsumeIntegralInRange<char32_t>(0x800, 0xFFFF - 0x800);
                if (c >= 0xD800) c += 0x800;
                break;
            default: c = in.ConsumeIntegralInRange<char32_t>(0x10000, 0x10FFFF); break;
        }
        appendCodePoint(text, c);
    }
    return text;
}

bool sameText(const String16& got, const std::u16string& want) {
    return got.size() == want.size() &&
           std::memcmp(got.c_str(), want.data(), want.size() * sizeof(char16_t)) == 0;
}

// What readExtra reads into: lists that already hold one element each, which
// it must keep in front of what it appends.
struct ReadTarget {
    String16 temp{"before"};
    List<String16> files;
    List<long long> times;

    ReadTarget() {
        files.push_back(String16("kept"));
        times.push_back(-42);
    }
    void readFrom(Parcel& parcel) {
        CoreUtils::readExtra(&parcel, temp, files, times);
        require(*files.begin() == String16("kept"), "readExtra lost the caller's first file");
        require(*times.begin() == -42, "readExtra lost the caller's first time");
    }
};

void readAnyBytes(const uint8_t* data, size_t size) {
    Parcel parcel;
    parcel.setData(data, size);
    ReadTarget read;
    read.readFrom(parcel);

    require(parcel.dataPosition() <= parcel.dataSize(),
            "readExtra left the position past the data");
    require(read.files.size() - 1 <= size / 4, "readExtra appended more files than the data holds");
    require(read.times.size() - 1 <= size / 8, "readExtra appended more times than the data holds");
}

void writeThenRead(FuzzedDataProvider& in) {
    Parcel parcel;
    const int earlier = in.ConsumeIntegralInRange<int>(0, 3);
    for (int i = 0; i < earlier; ++i) parcel.writeInt32(0x5A5A0000 + i);
    const size_t blockStart = parcel.dataPosition();

    const Text temp = consumeText(in);
    std::vector<Text> fileTexts(in.ConsumeIntegralInRange<size_t>(0, 6));
    for (Text& text : fileTexts) text = consumeText(in);
    std::vector<long long> timeValues(in.ConsumeIntegralInRange<size_t>(0, 6));
    for (long long& t : timeValues) t = in.ConsumeIntegral<long long>();

    AString tempText(temp.utf8.c_str());
    List<AString> files;
    for (const Text& text : fileTexts) files.push_back(AString(text.utf8.c_str()));
    List<long long> times;
    for (long long t : timeValues) times.push_back(t);

    CoreUtils::writeExtra(&parcel, tempText, files, times);

    require(files.empty() && times.empty(), "writeExtra did not empty the lists");
    require(std::string(tempText.c_str()) == temp.utf8, "writeExtra changed the text");
    require(parcel.dataPosition() == parcel.dataSize(),
            "writeExtra did not end at the block's end");
    const size_t blockEnd = parcel.dataPosition();
    parcel.setDataPosition(0);
    for (int i = 0; i < earlier; ++i)
        require(parcel.readInt32() == 0x5A5A0000 + i, "writeExtra changed earlier data");
    const int entries = 1 + (fileTexts.empty() ? 0 : 1) + (timeValues.empty() ? 0 : 1);
    require(parcel.readInt32() == entries, "the block does not start with its entry count");

    parcel.setDataPosition(blockStart);
    ReadTarget read;
    read.readFrom(parcel);

    require(parcel.dataPosition() == blockEnd, "readExtra did not end at the block's end");
    require(sameText(read.temp, temp.utf16), "the text does not read back");
    require(read.files.size() == fileTexts.size() + 1, "the files do not read back");
    auto file = read.files.begin();
    for (const Text& text : fileTexts)
        require(sameText(*++file, text.utf16), "a file does not read back");
    require(read.times.size() == timeValues.size() + 1, "the times do not read back");
    auto time = read.times.begin();
    for (long long t : timeValues) require(*++time == t, "a time does not read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    readAnyBytes(data, size);
    FuzzedDataProvider in(data, size);
    writeThenRead(in);
    return 0;
}
