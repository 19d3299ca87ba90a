// The extras block of a Parcel: writeExtra and readExtra.
#include <CoreUtils.h>

#include <cstddef>
#include <utility>

namespace android {
namespace {

constexpr char16_t kTempName[] = u"temp";
constexpr char16_t kFilesName[] = u"files";
constexpr char16_t kTimesName[] = u"times";

// Fewest bytes a field can take in the parcel: an int64 is 8 bytes, a string
// at least its int32 length (a null string is that length alone), and an
// entry at least a name, a tag and a 4-byte payload.
constexpr size_t kMinInt64Bytes = 8;
constexpr size_t kMinStringBytes = 4;
constexpr size_t kMinEntryBytes = kMinStringBytes + 4 + 4;

// True when `count` fields of at least `fieldBytes` each fit in what is left
// of the parcel. Library rule: no count read from a parcel is trusted beyond
// the data that could back it.
bool fitsInParcel(const Parcel& parcel, int32_t count, size_t fieldBytes) {
    return static_cast<size_t>(count) <= parcel.dataAvail() / fieldBytes;
}

// Reads an array payload (int32 count, then the elements, each read by
// `readElement`) and appends the elements to `out`, or drops them when `out`
// is null. A count below 1 reads no elements. Returns false, having read only
// the count, when the count exceeds what the data left could hold.
template <typename T, typename ReadElement>
bool readArray(const Parcel& parcel, size_t minElementBytes, ReadElement readElement,
               List<T>* out) {
    const int32_t count = parcel.readInt32();
    if (count < 1) return true;
    if (!fitsInParcel(parcel, count, minElementBytes)) return false;
    for (int32_t i = 0; i < count; ++i) {
        T element = readElement(parcel);
        if (out != nullptr) out->push_back(std::move(element));
    }
    return true;
}

String16 readString(const Parcel& parcel) { return parcel.readString16(); }
long long readInt64(const Parcel& parcel) { return parcel.readInt64(); }

// Number of elements, counted by walking the list from first to last.
template <typename T>
int32_t countElements(const List<T>& list) {
    int32_t count = 0;
    for (typename List<T>::const_iterator it = list.begin(); it != list.end(); ++it) ++count;
    return count;
}

// Writes the entry `name`, `tag`, the element count and each element, taking
// the elements off the front of `list` one by one, so that the list ends
// empty. An empty list writes nothing; returns whether the entry was written.
template <typename T, typename WriteElement>
bool writeArray(Parcel& parcel, const char* name, int32_t tag, List<T>& list,
                WriteElement writeElement) {
    const int32_t count = countElements(list);
    if (count == 0) return false;
    parcel.writeString16(String16(name));
    parcel.writeInt32(tag);
    parcel.writeInt32(count);
    while (!list.empty()) {
        const T element = *list.begin();
        list.erase(list.begin());
        writeElement(parcel, element);
    }
    return true;
}

bool isName(const String16& name, const char16_t* expected) {
    return strcmp16(name.string(), expected) == 0;
}

}  // namespace

void CoreUtils::writeExtra(Parcel* parcel, AString& temp, List<AString>& files,
                           List<long long>& times) {
    const size_t blockStart = parcel->dataPosition();
    parcel->writeInt32(-1);  // placeholder for the entry count
    int32_t entries = 0;

    // AString::c_str() is never null, so the text entry is always written,
    // the empty text as the empty string.
    parcel->writeString16(String16("temp"));
    parcel->writeInt32(EXTRA_TAG_STRING);
    parcel->writeString16(String16(temp.c_str()));
    ++entries;

    if (writeArray(
            *parcel, "files", EXTRA_TAG_STRING_ARRAY, files,
            [](Parcel& p, const AString& file) { p.writeString16(String16(file.c_str())); })) {
        ++entries;
    }
    if (writeArray(*parcel, "times", EXTRA_TAG_INT64_ARRAY, times,
                   [](Parcel& p, long long time) { p.writeInt64(time); })) {
        ++entries;
    }

    const size_t blockEnd = parcel->dataPosition();
    parcel->setDataPosition(blockStart);
    parcel->writeInt32(entries);
    parcel->setDataPosition(blockEnd);
}

void CoreUtils::readExtra(Parcel* parcel, String16& temp, List<String16>& files,
                          List<long long>& times) {
    const int32_t entries = parcel->readInt32();
    if (entries < 1) return;
    if (!fitsInParcel(*parcel, entries, kMinEntryBytes)) return;

    for (int32_t i = 0; i < entries; ++i) {
        const String16 name = parcel->readString16();
        const int32_t tag = parcel->readInt32();
        // Library rule: a name that does not belong to its tag still has its
        // payload read, by the tag's form, and the payload is dropped; an
        // unknown tag has no form, so the block ends there.
        bool keepReading = true;
        switch (tag) {
            case EXTRA_TAG_STRING: {
                const String16 text = parcel->readString16();
                if (isName(name, kTempName)) temp.setTo(text);
                break;
            }
            case EXTRA_TAG_STRING_ARRAY:
                keepReading = readArray(*parcel, kMinStringBytes, readString,
                                        isName(name, kFilesName) ? &files : nullptr);
                break;
            case EXTRA_TAG_INT64_ARRAY:
                keepReading = readArray(*parcel, kMinInt64Bytes, readInt64,
                                        isName(name, kTimesName) ? &times : nullptr);
                break;
            default: keepReading = false; break;
        }
        if (!keepReading) return;
    }
}

}  // namespace android
