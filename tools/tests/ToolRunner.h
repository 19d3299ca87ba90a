// Runs the rivo-utils binary (RIVO_UTILS_BINARY) for the end-to-end tests:
// its output, error output and exit status for given arguments and input.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace rivo_tool_test {

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string readAll(FILE* file) {
    std::string text;
    std::rewind(file);
    char buffer[1 << 16];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    return text;
}

// The standard output of the shell command `command`; `*status` is what
// pclose() gives for it (-1 when it could not be started).
inline std::string runShell(const std::string& command, int* status) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        *status = -1;
        return "";
    }
    std::string out;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    *status = pclose(pipe);
    return out;
}

// Runs the tool with `args`, `input` on its standard input.
inline Result run(const std::vector<std::string>& args, const std::string& input = "") {
    FILE* in = std::tmpfile();
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    Result result;
    if (!in || !out || !err) {
        ADD_FAILURE() << "tmpfile failed";
        return result;
    }
    std::fwrite(input.data(), 1, input.size(), in);
    std::fflush(in);
    std::rewind(in);
    std::vector<char*> argv{const_cast<char*>(RIVO_UTILS_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fileno(in), 0);
        dup2(fileno(out), 1);
        dup2(fileno(err), 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    result.out = readAll(out);
    result.err = readAll(err);
    std::fclose(in);
    std::fclose(out);
    std::fclose(err);
    return result;
}

inline size_t countLines(const std::string& text) {
    size_t n = 0;
    for (const char c : text) n += c == '\n';
    return n;
}

// A file holding `content`, removed with the object.
class TempFile {
public:
    explicit TempFile(const std::string& content) {
        char name[] = "/tmp/rivo-utils-test-XXXXXX";
        const int fd = mkstemp(name);
        mPath = name;
        if (fd < 0 ||
            write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
            ADD_FAILURE() << "cannot write " << mPath;
        }
        if (fd >= 0) close(fd);
    }
    ~TempFile() { unlink(mPath.c_str()); }
    const std::string& path() const { return mPath; }

private:
    std::string mPath;
};

}  // namespace rivo_tool_test
