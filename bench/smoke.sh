#!/usr/bin/env bash
# Smoke run of the benchmarks of a build: runs every benchmark program once,
# each benchmark for a minimal time. Builds nothing and asserts no timing; it
# fails only when a program fails (a crash, a benchmark reporting an error, a
# non-zero exit status) or when the build has no benchmark program.
#   bench/smoke.sh BUILD_DIR [extra benchmark flags...]
set -euo pipefail
build=${1:?usage: bench/smoke.sh BUILD_DIR [benchmark flags...]}
shift

programs=()
if [[ -d "$build/bench" ]]; then
  while IFS= read -r -d '' p; do programs+=("$p"); done \
    < <(find "$build/bench" -maxdepth 1 -type f -name '*Bench' -perm -u+x -print0 | sort -z)
fi
if [[ ${#programs[@]} -eq 0 ]]; then
  echo "smoke: no benchmark program under $build/bench (configured with RIVO_BUILD_BENCH=ON" \
       "and Google Benchmark, RapidJSON, nlohmann/json installed?)" >&2
  exit 1
fi

for p in "${programs[@]}"; do
  echo "smoke: $p"
  "$p" --benchmark_min_time=0.01 "$@"
done
echo "smoke: ${#programs[@]} program(s) ran"
