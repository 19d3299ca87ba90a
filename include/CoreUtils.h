// CoreUtils: static helpers of the recording framework: the extras block of a
// Parcel, names of status/event/info codes and dataspaces, FourCC codes,
// strict integer parsing, trimming, "WxH" sizes and file-system helpers.
// None keeps state or writes to the log; all may be called from any thread on
// the caller's own objects. No pointer argument may be null.
#pragma once

#include <cstdint>
#include <type_traits>

#include <binder/Parcel.h>
#include <media/stagefright/foundation/AString.h>
#include <system/graphics.h>
#include <utils/List.h>
#include <utils/String16.h>
#include <utils/String8.h>

namespace android {

class CoreUtils {
public:
    CoreUtils() = delete;

    // ---- Extras block ------------------------------------------------------
    //
    // Layout, from the block's first byte, each field in the parcel's own form:
    //   int32 entry count, then per entry: String16 name, int32 tag, payload.
    //   "temp"  tag EXTRA_TAG_STRING        payload: one String16
    //   "files" tag EXTRA_TAG_STRING_ARRAY  payload: int32 n, n String16
    //   "times" tag EXTRA_TAG_INT64_ARRAY   payload: int32 n, n int64

    // Tags of the extras entries: the parcel's value-type codes.
    static constexpr int32_t EXTRA_TAG_STRING = 0;         // entry "temp"
    static constexpr int32_t EXTRA_TAG_STRING_ARRAY = 14;  // entry "files"
    static constexpr int32_t EXTRA_TAG_INT64_ARRAY = 19;   // entry "times"

    // Writes an extras block at the parcel's data position and leaves the
    // position at the block's end; data before the block is kept. Entries, in
    // this order: "temp" always (an empty `temp` gives the empty string; the
    // text is converted up to its first zero byte), "files" when `files` has
    // elements, "times" when `times` has elements. The entry count (1 to 3)
    // is written last, over a placeholder. `temp` is unchanged; `files` and
    // `times` are empty afterwards, their elements written in list order.
    static void writeExtra(Parcel* parcel, AString& temp, List<AString>& files,
                           List<long long>& times);

    // Reads an extras block from the parcel's data position. Entries may come
    // in any order and any number of times: "temp" replaces `temp` (the last
    // one wins), "files" and "times" elements are appended after the present
    // ones in the order read. An entry count below 1 reads nothing more.
    //
    // Nothing in the parcel is trusted. Reading stops, keeping what was read
    // so far, at an entry count or element count larger than the data left
    // could hold, and at a tag other than the three. An entry whose name does
    // not belong to its tag has its payload read over by the tag's form and
    // dropped. Work and memory are bounded by the size of the data.
    static void readExtra(Parcel* parcel, String16& temp, List<String16>& files,
                          List<long long>& times);

    // ---- Names and FourCC codes ----------------------------------------------

    // Returns the name of a status code, never null, a constant of static
    // lifetime: for -9999 to -9986 its own name ("RIVO_ERROR_WRONG_FORMAT" to
    // "RIVO_ERROR_NO_DATA"), for other negative codes
    // "internal error, refer MediaErrors.h"; for 0 the empty text; for 3001
    // and 3002 "RIVO_EVENT_INFO" and "RIVO_EVENT_ERROR", for other codes from
    // 1 to 9999 "internal event"; for 10001 to 10003 "RIVO_INFO_REACHED_EOS",
    // "RIVO_INFO_COMPLETION_STATUS", "RIVO_INFO_RECORDER_UNINITIALIZED", for
    // 10000 and other codes above "internal info".
    static const char* getEventString(int code);

    // Returns the four characters of a FourCC code, the most significant byte
    // first. A zero byte is kept as a zero byte of the result (length 4).
    static String8 makeFourCCString(unsigned int code);

    // Returns the FourCC code of the first four bytes of `text`, the first in
    // the most significant byte, each byte unsigned. Bytes after the fourth
    // are ignored; a shorter text counts its missing bytes as 0 ("ab" gives
    // 0x61620000) and nothing past its end is read.
    static unsigned int makeFourCCNumber(String8 text);

    // Returns the name of a dataspace value: one of the eleven whole-value
    // names (e.g. "HAL_DATASPACE_V0_SRGB") when the 32 bits equal such a
    // value, otherwise "<standard> | <transfer> | <range>", the names of the
    // fields in bits 16-21, 22-26 and 27-29, where a field value without a
    // name of its own gives that field's UNSPECIFIED name. Other bits are
    // ignored by the composed name.
    static String8 getDataspaceName(android_dataspace_t dataspace);

    // ---- Text and number helpers --------------------------------------------
    //
    // White space is the C locale's six: space, \t, \n, \v, \f, \r. Bytes from
    // 0x80 up are never white space. Numbers are decimal only.

    // Splits "<width>x<height>" at the first lower-case 'x' and returns 0,
    // the text read up to its first zero byte (as String8::find reads it),
    // storing both numbers; returns -22 (-EINVAL) when there is no 'x', and
    // then neither output is written. Each side is read like atoi: leading
    // white space, an optional sign, the digits up to the first other byte;
    // no digits read as 0, and trailing bytes are ignored. A number outside
    // the int range gives INT_MIN or INT_MAX.
    static int getSize(const String8& text, int& width, int& height);

    // Returns true when the whole of `text` is one decimal integer in the
    // 64-bit range, with optional white space before and after it and an
    // optional sign. `*value` is always written: the number read, 0 when no
    // digits were read, LLONG_MAX or LLONG_MIN (and errno ERANGE) when it is
    // out of range, the leading number when other text follows it. errno is
    // ERANGE afterwards when the number is out of range, 0 otherwise.
    static bool safe_strtoi64(const char* text, long long* value);
    // Where int64_t is long (64-bit Linux) rather than long long (32-bit
    // ARM): the same for an int64_t, so that code using it builds on every
    // host alike.
    template <typename Int64, typename std::enable_if<std::is_same<Int64, int64_t>::value &&
                                                          !std::is_same<Int64, long long>::value,
                                                      int>::type = 0>
    static bool safe_strtoi64(const char* text, Int64* value) {
        long long wide = 0;
        const bool whole = safe_strtoi64(text, &wide);
        *value = static_cast<Int64>(wide);
        return whole;
    }

    // As safe_strtoi64, but accepts only 0 to 2147483647 (no negative number,
    // not even -1). `*value` is written only when true is returned.
    static bool safe_strtoi32(const char* text, int* value);

    // Removes white space from both ends of `*text`, in place; inner white
    // space stays. An all-white-space text becomes empty.
    static void TrimString(String8* text);

    // ---- File-system helpers ------------------------------------------------
    //
    // A joined path is `dir` exactly as given followed directly by an entry's
    // name: no '/' is inserted, so `dir` should end with one ("/d/" and "a"
    // give "/d/a"; "/d" gives "/da"). A joined path matches when `pattern`
    // occurs anywhere in it (plain bytes, case-sensitive; the empty pattern
    // matches all). Every entry of the listing is a candidate once, in listing
    // order, whatever its kind, "." and ".." included. The listing is of the
    // directory that `dir` names when it is opened, once per call (a symbolic
    // link to a directory is followed then); what later happens to the text
    // `dir` does not change which directory is walked.

    // Returns the size in bytes of the regular file at `path` (a symbolic
    // link is followed), 2147483647 for a file of 2 GiB or more, and 0 for an
    // empty file, anything that is not a regular file, and a path that cannot
    // be opened for reading. Only a regular file is opened: a named pipe,
    // socket or device gives 0 without being opened, so nothing waiting on it
    // is disturbed. Never blocks.
    static int getFileSize(const char* path);

    // Returns the matching joined paths of the entries of `dir`, in listing
    // order; empty when `dir` cannot be opened. An error during the listing
    // ends it, keeping the paths gathered so far.
    static List<String8> getFilesInDir(const char* dir, const char* pattern);

    // Deletes every entry whose joined path getFilesInDir would return, entry
    // by entry during the listing, as remove() would: files and links (not
    // their targets) go, a directory only if empty; refusals ("." and "..",
    // non-empty directories, missing rights) are ignored. Only entries of the
    // opened directory are ever deleted, by name relative to it: with "/d"
    // the entry a.mp4 of /d goes, although its joined path reads "/da.mp4",
    // and a sibling "/da.mp4" stays; a directory renamed or replaced by a
    // symbolic link during the call is still the one whose entries go.
    // Does nothing when `dir` cannot be opened.
    static void clearFilesInDir(const char* dir, const char* pattern);

    // Returns the number of descriptors open in process `pid`, read from
    // /proc/<pid>/fd/; for the calling process the descriptor of the listing
    // itself is counted too. Returns -1 when that directory cannot be opened
    // (no such process, no right to read it).
    static int getNumOfOpenedFds(int pid);
};

}  // namespace android
