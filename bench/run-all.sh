#!/usr/bin/env bash
# Runs every benchmark program of each build once per allocator: glibc's
# malloc, and jemalloc (Debian libjemalloc2) preloaded with LD_PRELOAD. Each run
# writes its console output with the summary and its JSON results:
#   OUT_DIR/<platform>-<allocator>-<program>.txt and .json
# where <platform> is the build's RIVO_UTILS_PLATFORM (standin when unset).
#
#   bench/run-all.sh [-o OUT_DIR] [-c CPU] [-a ALLOCATORS] BUILD_DIR... [-- FLAGS...]
#     -o OUT_DIR     where the results go (default: bench-results)
#     -c CPU         pin every run to this CPU (taskset -c CPU)
#     -a ALLOCATORS  comma-separated, of glibc and jemalloc (default: glibc,jemalloc)
#     FLAGS          benchmark flags, replacing the default
#                    --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
# Fails when a build has no benchmark program, when jemalloc is asked for and
# not installed, or when a program fails.
set -euo pipefail

usage() { sed -n '8,16p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

out=bench-results
cpu=
allocators=glibc,jemalloc
while getopts 'o:c:a:h' option; do
  case $option in
    o) out=$OPTARG ;;
    c) cpu=$OPTARG ;;
    a) allocators=$OPTARG ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))

builds=()
while [[ $# -gt 0 && $1 != "--" ]]; do builds+=("$1"); shift; done
[[ ${#builds[@]} -gt 0 ]] || usage
flags=(--benchmark_repetitions=5 --benchmark_enable_random_interleaving=true)
if [[ ${1:-} == "--" ]]; then shift; flags=("$@"); fi

jemalloc_library() {
  local library
  library=$(dpkg -L libjemalloc2 2>/dev/null | grep '/libjemalloc\.so\.2$' | head -n 1 || true)
  if [[ -z $library || ! -e $library ]]; then
    echo "run-all: jemalloc not found (Debian package libjemalloc2)" >&2
    exit 1
  fi
  echo "$library"
}

platform_of() {
  local name
  name=$(sed -n 's/^RIVO_UTILS_PLATFORM:[A-Z]*=//p' "$1/CMakeCache.txt" 2>/dev/null || true)
  echo "${name:-standin}"
}

pin=()
[[ -n $cpu ]] && pin=(taskset -c "$cpu")
mkdir -p "$out"

IFS=, read -r -a allocator_list <<< "$allocators"
for build in "${builds[@]}"; do
  programs=()
  if [[ -d "$build/bench" ]]; then
    while IFS= read -r -d '' p; do programs+=("$p"); done \
      < <(find "$build/bench" -maxdepth 1 -type f -name '*Bench' -perm -u+x -print0 | sort -z)
  fi
  if [[ ${#programs[@]} -eq 0 ]]; then
    echo "run-all: no benchmark program under $build/bench" >&2
    exit 1
  fi
  platform=$(platform_of "$build")
  for allocator in "${allocator_list[@]}"; do
    preload=()
    case $allocator in
      glibc) ;;
      jemalloc) preload=(env "LD_PRELOAD=$(jemalloc_library)") ;;
      *) echo "run-all: unknown allocator $allocator" >&2; exit 2 ;;
    esac
    for program in "${programs[@]}"; do
      stem="$out/$platform-$allocator-$(basename "$program")"
      echo "run-all: $program ($platform build, $allocator) -> $stem.txt, $stem.json"
      "${preload[@]}" "${pin[@]}" "$program" "${flags[@]}" \
        --benchmark_out="$stem.json" --benchmark_out_format=json > "$stem.txt"
      sed -n '/^Summary of the/,$p' "$stem.txt"
    done
  done
done
