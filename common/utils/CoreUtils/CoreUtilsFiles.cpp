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

#include <cerrno>
#include <climits>
#include <cstdio>

namespace android {
namespace {

// The one directory walk: opens `dir` once (a symbolic link to a directory is
// followed there, and only there) and calls visit(dirFd, name) for every entry
// that readdir yields through that descriptor, in listing order, "." and ".."
// included. `dirFd` stays the opened directory for the whole walk, whatever
// happens to the text `dir` meanwhile. An error during the listing ends it
// like its end. Returns false when `dir` cannot be opened as a directory.
template <typename Visit>
bool forEachEntry(const char* dir, Visit visit) {
    const int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* const stream = fdopendir(fd);  // owns fd from here on
    if (stream == nullptr) {
        close(fd);
        return false;
    }
    const int dirFd = dirfd(stream);
    while (const dirent* entry = readdir(stream)) visit(dirFd, entry->d_name);
    closedir(stream);
    return true;
}

// Calls visit(dirFd, name, path) for every entry whose joined path ("dir"
// then the name, no separator added) contains `pattern`. Library rule: a
// directory that cannot be opened has no entries.
template <typename Visit>
void forEachMatchingEntry(const char* dir, const char* pattern, Visit visit) {
    const String8 base(dir);
    forEachEntry(dir, [&](int dirFd, const char* name) {
        String8 path(base);
        path.append(name);
        if (path.find(pattern) >= 0) visit(dirFd, name, path);
    });
}

// Deletes the entry `name` of the directory `dirFd` as remove() deletes a
// path: a file or link (the link itself) is unlinked, else an empty directory
// is removed. "." and ".." are always refused. Failures are ignored.
void removeEntry(int dirFd, const char* name) {
    if (unlinkat(dirFd, name, 0) != 0 && errno == EISDIR) unlinkat(dirFd, name, AT_REMOVEDIR);
}

}  // namespace

int CoreUtils::getFileSize(const char* path) {
    // Library rule: sizing never acts on what it sizes. Only a path that names
    // a regular file is opened, so a named pipe, socket or device gives 0
    // without being opened (a writer waiting on a pipe keeps waiting).
    struct stat info;
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    // Opened for reading, so a file the caller may not read gives 0.
    // O_NONBLOCK: a path made a named pipe between stat() and open() is still
    // not waited on, and gives 0 by the check below.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    int size = 0;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // Library rule: a size beyond the int range gives INT_MAX, never a
        // wrong smaller size.
        size = info.st_size > INT_MAX ? INT_MAX : static_cast<int>(info.st_size);
    }
    close(fd);
    return size;
}

List<String8> CoreUtils::getFilesInDir(const char* dir, const char* pattern) {
    List<String8> paths;
    forEachMatchingEntry(dir, pattern,
                         [&](int, const char*, const String8& path) { paths.push_back(path); });
    return paths;
}

void CoreUtils::clearFilesInDir(const char* dir, const char* pattern) {
    // Library rule: each match is deleted as soon as it is seen, by its name
    // in the directory opened, never by its joined path: the joined path
    // names a sibling when `dir` lacks its closing '/', and it would lead
    // through a symbolic link swapped in for the directory during the walk.
    forEachMatchingEntry(dir, pattern, [](int dirFd, const char* name, const String8&) {
        removeEntry(dirFd, name);
    });
}

int CoreUtils::getNumOfOpenedFds(int pid) {
    char fdDir[256];
    std::snprintf(fdDir, sizeof fdDir, "/proc/%i/fd/", pid);
    int entries = 0;
    // Library rule: -1 when the descriptors of the process cannot be read.
    if (!forEachEntry(fdDir, [&](int, const char*) { ++entries; })) return -1;
    return entries - 2;  // "." and ".."
}

}  // namespace android
