// Loads librivo_utils by its path, as a plugin host would, calls into it,
// closes it, and checks that the loader unloaded it and the libraries given
// after it (its stand-in): nothing of the library may pin it in the process.
//   LoadUnload LIBRARY [DEPENDENCY...]
// LIBRARY must find its dependencies by itself (its run path). Exits 0 when
// all is gone after dlclose(), 1 with a message otherwise, 2 on bad usage.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s LIBRARY [DEPENDENCY...]\n", argv[0]);
        return 2;
    }
    void* const library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "dlopen: %s\n", dlerror());
        return 1;
    }
    // static const char* android::CoreUtils::getEventString(int)
    using EventString = const char* (*)(int);
    const auto eventString =
        reinterpret_cast<EventString>(dlsym(library, "_ZN7android9CoreUtils14getEventStringEi"));
    if (eventString == nullptr || std::strcmp(eventString(-9988), "RIVO_ERROR_START_FAIL") != 0) {
        std::fprintf(stderr, "%s: CoreUtils::getEventString missing or wrong\n", argv[1]);
        return 1;
    }
    if (dlclose(library) != 0) {
        std::fprintf(stderr, "dlclose: %s\n", dlerror());
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        if (void* const still = dlopen(argv[i], RTLD_NOW | RTLD_NOLOAD)) {
            std::fprintf(stderr, "%s is still loaded after dlclose()\n", argv[i]);
            dlclose(still);
            return 1;
        }
    }
    std::printf("loaded and unloaded %s\n", argv[1]);
    return 0;
}
