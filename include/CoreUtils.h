// CoreUtils: static helpers of the recording framework: the extras block of a
// Parcel, names of status/event/info codes and dataspaces, FourCC codes,
// strict integer parsing, trimming, "WxH" sizes and file-system helpers.
// None keeps state; all may be called from any thread on the caller's own
// objects.
#pragma once

#include <cstdint>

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
    // Tags of the extras entries: the parcel's value-type codes.
    static constexpr int32_t EXTRA_TAG_STRING = 0;         // entry "temp"
    static constexpr int32_t EXTRA_TAG_STRING_ARRAY = 14;  // entry "files"
    static constexpr int32_t EXTRA_TAG_INT64_ARRAY = 19;   // entry "times"

    static void writeExtra(Parcel* parcel, AString& temp, List<AString>& files,
                           List<long long>& times);
    static void readExtra(Parcel* parcel, String16& temp, List<String16>& files,
                          List<long long>& times);

    // ---- Names and FourCC codes ----------------------------------------------
    static const char* getEventString(int code);
    static String8 makeFourCCString(unsigned int code);
    static unsigned int makeFourCCNumber(String8 text);
    static String8 getDataspaceName(android_dataspace_t dataspace);

    // ---- Text and number helpers --------------------------------------------
    static int getSize(const String8& text, int& width, int& height);
    static bool safe_strtoi64(const char* text, long long* value);
    static bool safe_strtoi32(const char* text, int* value);
    static void TrimString(String8* text);

    // ---- File-system helpers ------------------------------------------------
    static int getFileSize(const char* path);
    static List<String8> getFilesInDir(const char* dir, const char* pattern);
    static void clearFilesInDir(const char* dir, const char* pattern);
    static int getNumOfOpenedFds(int pid);
};

}  // namespace android
