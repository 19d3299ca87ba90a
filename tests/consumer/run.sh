#!/usr/bin/env bash
# Usage: run.sh PREFIX BUILDDIR
# Builds the consumer in this directory against the library installed under
# PREFIX and runs it, twice: as a CMake project (find_package(rivo_utils
# CONFIG)) and with a plain compiler call from pkg-config's flags. BUILDDIR
# receives both builds. Each way builds the program a second time, together
# with every installed header, with -fno-exceptions -fno-rtti -Werror, as the
# platform builds native code. CXX and CXXFLAGS, when set, choose the compiler
# and its flags for both ways (CXX=clang++ CXXFLAGS=-stdlib=libc++ for a
# library built with libc++). Exits non-zero when a build or a run fails.
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 PREFIX BUILDDIR" >&2
    exit 2
fi
prefix=$(cd "$1" && pwd)
mkdir -p "$2"
build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

echo "-- consumer through find_package (prefix $prefix)"
cmake -S "$here" -B "$build/cmake" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build/cmake"
"$build/cmake/consumer"
"$build/cmake/consumer_android_flags"

echo "-- consumer through pkg-config"
pc=$(find "$prefix" -name rivo_utils.pc -path '*/pkgconfig/*' -print -quit)
if [ -z "$pc" ]; then
    echo "no rivo_utils.pc under $prefix" >&2
    exit 1
fi
export PKG_CONFIG_PATH="$(dirname "$pc")${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
mkdir -p "$build/pkgconfig"
# shellcheck disable=SC2046,SC2086 # the flags are meant to be split
"${CXX:-c++}" -std=c++17 ${CXXFLAGS:-} -Wall -Wextra -o "$build/pkgconfig/consumer" "$here/main.cpp" \
    $(pkg-config --cflags --libs rivo_utils)
# shellcheck disable=SC2046,SC2086
"${CXX:-c++}" -std=c++17 ${CXXFLAGS:-} -fno-exceptions -fno-rtti -Wall -Wextra -Werror \
    -o "$build/pkgconfig/consumer_android_flags" "$here/main.cpp" "$here/AllHeaders.cpp" \
    $(pkg-config --cflags --libs rivo_utils)
for program in consumer consumer_android_flags; do
    LD_LIBRARY_PATH="$(pkg-config --variable=libdir rivo_utils)${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
        "$build/pkgconfig/$program"
done

echo "-- consumer: both ways passed"
