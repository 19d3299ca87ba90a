#!/usr/bin/env bash
# Installs the Debian packages the build needs, and only those missing.
#   scripts/install-deps.sh        library, tests, tool, benchmarks (simdjson as a peer,
#                                  jemalloc for bench/run-all.sh, jq and GNU time for
#                                  bench/log_lines.py and bench/tool-json.sh), the platform's own
#                                  libutils, liblog and system headers (preset platform)
#                                  and clang with libc++ (preset libcxx)
#   scripts/install-deps.sh --ci   also the 32-bit ARM cross toolchain, qemu-user,
#                                  libFuzzer, the locales package and clang-format, for
#                                  .ci/run
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          nlohmann-json3-dev libcli11-dev rapidjson-dev googletest
          android-libutils-dev android-liblog-dev android-platform-system-core-headers
          clang libc++-dev libc++abi-dev libsimdjson-dev libjemalloc2 jq time)
if [[ "${1:-}" == "--ci" ]]; then
  packages+=(g++-arm-linux-gnueabihf qemu-user libclang-rt-14-dev locales clang-format)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "installing: ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
