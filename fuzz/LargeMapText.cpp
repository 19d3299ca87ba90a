// Time and peak memory of unflatten() and flatten() on one large map text,
// to show both grow in proportion to the text. Not a test: it prints figures.
//
//   b=build/default
//   c++ -O2 -std=c++17 -Iinclude -Iplatform/include fuzz/LargeMapText.cpp -L$b -L$b/platform
//       -lrivo_utils -lrivo_platform -Wl,-rpath,$PWD/$b:$PWD/$b/platform -o $b/large-map-text
//   for mib in 4 8 16 32 64; do $b/large-map-text $mib; done
//
// The peak is the resident size above what the process held before the call
// (VmHWM after a reset, less VmRSS before). The text is a mix of all ten types with nested maps, its
// keys in scrambled order.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <FlattenableMap.h>
#include <utils/String8.h>

using android::FlattenableMap;
using android::sp;
using android::String8;

namespace {

// A field of /proc/self/status in KiB: "VmRSS:" (resident now) or "VmHWM:"
// (peak resident since the last resetPeak()).
long statusKiB(const char* field) {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, field, std::strlen(field)) == 0) kib = std::strtol(line + std::strlen(field), nullptr, 10);
    }
    std::fclose(status);
    return kib;
}

void resetPeak() {
    if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One entry of each kind; `n` makes the keys distinct.
void appendEntries(std::string& text, unsigned n) {
    char key[16];
    std::snprintf(key, sizeof key, "%08x", n * 2654435761u);  // scrambled order
    text += key; text += "i="; text += std::to_string(n); text += "@1986621044;";
    text += key; text += "l=5000000000@1986817639;";
    text += key; text += "f=1.5@1986423924;";
    text += key; text += "b=true@1986161774;";
    text += key; text += "s=/data/video/clip"; text += std::to_string(n); text += ".mp4@1987277938;";
    text += key; text += "a=[1,2,3,4]@1634299508;";
    text += key; text += "u=[-1,7]@1635085422;";
    text += key; text += "t=[mp4,h264,aac]@1634956402;";
    text += key; text += "m=[id=1@1986621044;size=1920x1080@1987277938\\id=2@1986621044]@1634689642;";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s MIB\n", argv[0]);
        return 2;
    }
    const size_t target = static_cast<size_t>(std::atol(argv[1])) << 20;
    std::string text;
    text.reserve(target + 512);
    unsigned groups = 0;
    while (text.size() < target) appendEntries(text, groups++);
    text.pop_back();  // the last ';'

    const String8 input(text.c_str(), text.size());
    std::string().swap(text);

    resetPeak();
    const long beforeParseKiB = statusKiB("VmRSS:");
    sp<FlattenableMap> map = new FlattenableMap();
    auto start = std::chrono::steady_clock::now();
    map->unflatten(input);
    const double parseSeconds = secondsSince(start);
    const double parsePeakMiB = (statusKiB("VmHWM:") - beforeParseKiB) / 1024.0;
    const double mapMiB = (statusKiB("VmRSS:") - beforeParseKiB) / 1024.0;

    resetPeak();
    const long beforeWriteKiB = statusKiB("VmRSS:");
    start = std::chrono::steady_clock::now();
    const String8 written = map->flatten();
    const double writeSeconds = secondsSince(start);
    const double writePeakMiB = (statusKiB("VmHWM:") - beforeWriteKiB) / 1024.0;

    const double mib = static_cast<double>(input.length()) / (1 << 20);
    std::printf("%5.1f MiB text, %7zu entries | unflatten %6.3f s, %5.1f MiB/s, peak +%6.1f MiB "
                "(%.2f x text), map +%6.1f MiB | flatten %6.3f s, peak +%6.1f MiB\n",
                mib, map->size(), parseSeconds, mib / parseSeconds, parsePeakMiB, parsePeakMiB / mib,
                mapMiB, writeSeconds, writePeakMiB);
    return written.length() > 0 ? 0 : 1;
}
