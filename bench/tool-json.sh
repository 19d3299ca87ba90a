#!/usr/bin/env bash
# rivo-utils' JSON both ways on one map of about SIZE MB of map text, as
# processes: decode --json (text to indented JSON), encode (that JSON back),
# encode of the compact JSON, and jq -c . on the same two JSON files, each
# RUNS times, interleaved so that the machine's load falls on all alike.
# Prints for each the median wall time, the largest peak RSS, the ratio of
# the time to decode --json's and of the RSS to the size of its input.
# Asserts nothing about timing; fails only when a command fails or encode
# does not give back the map text.
#   bench/tool-json.sh BUILD_DIR [SIZE_MB (30)] [RUNS (5)]
#   bench/tool-json.sh --smoke BUILD_DIR     one run of a 1 MB map
# Needs GNU time (/usr/bin/time) and jq (scripts/install-deps.sh).
set -euo pipefail
size=30 runs=5
if [[ "${1:-}" == "--smoke" ]]; then
  shift
  size=1 runs=1
fi
build=${1:?usage: bench/tool-json.sh [--smoke] BUILD_DIR [SIZE_MB] [RUNS]}
size=${2:-$size}
runs=${3:-$runs}
tool="$build/tools/rivo-utils"
[[ -x "$tool" ]] || { echo "tool-json: no $tool" >&2; exit 1; }
for needed in /usr/bin/time jq; do
  command -v "$needed" >/dev/null || { echo "tool-json: $needed is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The map of bench/ToolJsonBench.cpp: int32, string, int64[] and a map array
# of one map of two entries, in turn, under keys in ascending order.
awk -v bytes=$((size * 1000000)) 'BEGIN {
  for (i = 0; total < bytes; ++i) {
    k = sprintf("k%07d", i)
    if (i % 4 == 0) e = k "=" i "@1986621044"
    else if (i % 4 == 1) e = k "=camera " i "@1987277938"
    else if (i % 4 == 2) e = k "=[" i ",-1,5000000000]@1634496103"
    else e = k "=[id=" i "@1986621044;size=640x480@1987277938]@1634689642"
    printf "%s%s", (i ? ";" : ""), e
    total += length(e) + 1
  }
}' > "$work/map.txt"
"$tool" decode --json -f "$work/map.txt" > "$work/map.json"
"$tool" decode --json --compact -f "$work/map.txt" > "$work/compact.json"
printf '%s\n' "$(cat "$work/map.txt")" > "$work/expected.txt"
"$tool" encode -f "$work/map.json" | cmp -s - "$work/expected.txt" ||
  { echo "tool-json: encode did not give back the map text" >&2; exit 1; }

names=("decode --json" "encode" "encode (compact JSON)" "jq -c . (JSON)" "jq -c . (compact JSON)")
inputs=("$work/map.txt" "$work/map.json" "$work/compact.json" "$work/map.json" "$work/compact.json")
commands=("$tool decode --json -f" "$tool encode -f" "$tool encode -f" "jq -c ." "jq -c .")

for ((run = 0; run < runs; ++run)); do
  for i in "${!names[@]}"; do
    # shellcheck disable=SC2086 # the command's words
    /usr/bin/time -f "%e %M" -o "$work/time" ${commands[$i]} "${inputs[$i]}" > /dev/null
    echo "$(cat "$work/time")" >> "$work/times.$i"
  done
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
decode_time=$(cut -d' ' -f1 "$work/times.0" | median)
printf 'map text %d bytes, JSON %d bytes, compact JSON %d bytes; %d run(s), medians\n' \
  "$(stat -c %s "$work/map.txt")" "$(stat -c %s "$work/map.json")" \
  "$(stat -c %s "$work/compact.json")" "$runs"
printf '%-24s %9s %8s %12s %10s\n' command "time (s)" "/decode" "peak RSS MB" "RSS/input"
for i in "${!names[@]}"; do
  t=$(cut -d' ' -f1 "$work/times.$i" | median)
  rss=$(cut -d' ' -f2 "$work/times.$i" | sort -n | tail -1)
  input=$(stat -c %s "${inputs[$i]}")
  awk -v n="${names[$i]}" -v t="$t" -v d="$decode_time" -v r="$rss" -v b="$input" \
    'BEGIN { printf "%-24s %9.2f %8.2f %12.1f %10.2f\n", n, t, (d > 0 ? t / d : 0), r / 1024, r * 1024 / b }'
done
