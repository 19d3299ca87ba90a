// File-system helpers: getFileSize, getFilesInDir, clearFilesInDir,
// getNumOfOpenedFds.

// 64-bit file sizes and directory entries also on 32-bit targets, so that a
// file of 2 GiB or more can be opened and measured and a listing does not
// fail on large inode numbers.
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64
#endif

#include <CoreUtils.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>

namespace android {
namespace {

// The one directory walk: calls visit(name) for every entry that readdir
// yields, in listing order, "." and ".." included. An error during the
// listing ends it like its end. Returns false when `dir` cannot be opened.
template <typename Visit>
bool forEachEntry(const char* dir, Visit visit) {
    DIR* const stream = opendir(dir);
    if (stream == nullptr) return false;
    while (const dirent* entry = readdir(stream)) visit(entry->d_name);
    closedir(stream);
    return true;
}

// Calls visit(path) for the joined path ("dir" then the name, no separator
// added) of every entry in which `pattern` occurs. Library rule: a directory
// that cannot be opened has no entries.
template <typename Visit>
void forEachMatchingPath(const char* dir, const char* pattern, Visit visit) {
    const String8 base(dir);
    forEachEntry(dir, [&](const char* name) {
        String8 path(base);
        path.append(name);
        if (path.find(pattern) >= 0) visit(path);
    });
}

}  // namespace

int CoreUtils::getFileSize(const char* path) {
    // Library rule: O_NONBLOCK, so a named pipe gives 0 at once instead of
    // waiting for a writer.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    int size = 0;
    struct stat info;
    if (fstat(fd, &info) == 0 && (info.st_mode & S_IFMT) == S_IFREG) {
        // Library rule: a size beyond the int range gives INT_MAX, never a
        // wrong smaller size.
        size = info.st_size > INT_MAX ? INT_MAX : static_cast<int>(info.st_size);
    }
    close(fd);
    return size;
}

List<String8> CoreUtils::getFilesInDir(const char* dir, const char* pattern) {
    List<String8> paths;
    forEachMatchingPath(dir, pattern, [&](const String8& path) { paths.push_back(path); });
    return paths;
}

void CoreUtils::clearFilesInDir(const char* dir, const char* pattern) {
    // Each match is removed as soon as it is seen; refusals are ignored.
    forEachMatchingPath(dir, pattern, [](const String8& path) { std::remove(path.c_str()); });
}

int CoreUtils::getNumOfOpenedFds(int pid) {
    char fdDir[256];
    std::snprintf(fdDir, sizeof fdDir, "/proc/%i/fd/", pid);
    int entries = 0;
    // Library rule: -1 when the descriptors of the process cannot be read.
    if (!forEachEntry(fdDir, [&](const char*) { ++entries; })) return -1;
    return entries - 2;  // "." and ".."
}

}  // namespace android
