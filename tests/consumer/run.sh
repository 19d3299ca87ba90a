#!/usr/bin/env bash
# Builds the consumer in this directory against the library and runs it.
#
#   run.sh PREFIX BUILDDIR [OTHER_PREFIX...]
#     against the library installed under PREFIX, twice: as a CMake project
#     (find_package(rivo_utils CONFIG)) and with a plain compiler call from
#     pkg-config's flags. Then, for each OTHER_PREFIX (an install of a build
#     with another ABI), runs the pkg-config program with that prefix's
#     libraries on LD_LIBRARY_PATH and expects the loader to refuse it.
#   run.sh --subdirectory SOURCE_DIR BUILDDIR [CMAKE_ARG...]
#     with the library's source tree added by add_subdirectory(), configured
#     with the CMAKE_ARGs (-DRIVO_UTILS_PLATFORM=system, sanitizer flags ...).
#
# Each way builds the program with the compiler's default flags (it derives
# from the library's classes and uses typeid and dynamic_cast), and a second
# time, together with every installed header, with -fno-exceptions -fno-rtti
# -Werror, as the platform builds native code. The CMake ways also load the
# library by its path and unload it (load_unload). BUILDDIR receives the
# builds. CXX and CXXFLAGS, when set, choose the compiler and its flags.
# RIVO_CONSUMER_PLATFORM_FLAGS_ONLY=1 builds only the second program, for a
# library built with RIVO_PLATFORM_FLAGS (no type information). Exits
# non-zero when a build, a run or an expected refusal fails.
set -euo pipefail

usage() {
    echo "usage: $0 PREFIX BUILDDIR [OTHER_PREFIX...]" >&2
    echo "       $0 --subdirectory SOURCE_DIR BUILDDIR [CMAKE_ARG...]" >&2
    exit 2
}
subdirectory=0
if [ "${1:-}" = "--subdirectory" ]; then
    subdirectory=1
    shift
fi
[ $# -ge 2 ] || usage
tree=$(cd "$1" && pwd)
mkdir -p "$2"
build=$(cd "$2" && pwd)
shift 2
here=$(cd "$(dirname "$0")" && pwd)
if [ "${RIVO_CONSUMER_PLATFORM_FLAGS_ONLY:-0}" = 1 ]; then
    programs=(consumer_android_flags)
else
    programs=(consumer consumer_android_flags)
fi

# Configures and builds the CMake project in $build/$1 with the arguments
# after it, runs its programs and loads and unloads the library it used.
cmake_way() {
    local dir=$build/$1
    shift
    cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    cmake --build "$dir" --parallel "$(($(nproc) < 4 ? $(nproc) : 4))" \
        --target "${programs[@]}" load_unload
    for program in "${programs[@]}"; do
        "$dir/$program"
    done
    # It checks what the loader does; leaks are the consumers' to find (in a
    # sanitizer build, the platform's libutils leaks 48 bytes once unloaded).
    # shellcheck disable=SC2046 # one path a line
    ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
        "$dir/load_unload" $(cat "$dir/libraries.txt")
}

if [ $subdirectory = 1 ]; then
    echo "-- consumer through add_subdirectory (source $tree)"
    cmake_way subdirectory -DRIVO_UTILS_SOURCE_DIR="$tree" "$@"
    echo "-- consumer: add_subdirectory passed"
    exit 0
fi
prefix=$tree

echo "-- consumer through find_package (prefix $prefix)"
cmake_way cmake -DCMAKE_PREFIX_PATH="$prefix"

echo "-- consumer through pkg-config"
pc=$(find "$prefix" -name rivo_utils.pc -path '*/pkgconfig/*' -print -quit)
if [ -z "$pc" ]; then
    echo "no rivo_utils.pc under $prefix" >&2
    exit 1
fi
export PKG_CONFIG_PATH="$(dirname "$pc")${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
libdir=$(pkg-config --variable=libdir rivo_utils)
mkdir -p "$build/pkgconfig"
for program in "${programs[@]}"; do
    if [ "$program" = consumer ]; then
        flags=(-Wall -Wextra)
        sources=("$here/main.cpp")
    else
        flags=(-fno-exceptions -fno-rtti -Wall -Wextra -Werror)
        sources=("$here/main.cpp" "$here/AllHeaders.cpp")
    fi
    # shellcheck disable=SC2046,SC2086 # the flags are meant to be split
    "${CXX:-c++}" -std=c++17 ${CXXFLAGS:-} "${flags[@]}" -o "$build/pkgconfig/$program" \
        "${sources[@]}" $(pkg-config --cflags --libs rivo_utils)
    LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" "$build/pkgconfig/$program"
done

# The pkg-config program has no run path of its own: with another build's
# libraries on the loader's path it must not start.
for other in "$@"; do
    other_pc=$(find "$other" -name rivo_utils.pc -path '*/pkgconfig/*' -print -quit)
    if [ -z "$other_pc" ]; then
        echo "no rivo_utils.pc under $other" >&2
        exit 1
    fi
    other_libdir=$(PKG_CONFIG_PATH=$(dirname "$other_pc") pkg-config --variable=libdir rivo_utils)
    echo "-- consumer of $prefix with the libraries of $other: the loader must refuse it"
    status=0
    LD_LIBRARY_PATH="$other_libdir" "$build/pkgconfig/${programs[0]}" 2>"$build/refused.txt" ||
        status=$?
    cat "$build/refused.txt"
    if [ $status -eq 0 ] || ! grep -q "error while loading shared libraries" "$build/refused.txt"; then
        echo "the consumer ran with another build's libraries (status $status)" >&2
        exit 1
    fi
done

echo "-- consumer: both ways passed"
