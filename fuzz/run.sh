#!/usr/bin/env bash
# Runs every libFuzzer harness for a bounded time, each from a fresh copy of
# its seed corpus, and fails on the first finding.
#
#   fuzz/run.sh BUILD_DIR SECONDS_PER_HARNESS [HARNESS...]
#
# BUILD_DIR is a build of the fuzz preset (build/fuzz). Without HARNESS names
# every harness that has a corpus under fuzz/corpus/ runs, one after another.
# Environment:
#   RIVO_FUZZ_WORKERS  parallel fuzzing processes per harness (default 1)
#   RIVO_FUZZ_WORKDIR  keep the grown corpora, logs and findings here instead
#                      of a temporary directory that is removed afterwards
# A finding (crash, broken invariant, leak, timeout, memory limit) leaves its
# input in WORKDIR/<harness>/findings/ and makes the script exit with 1.
set -euo pipefail

if [[ $# -lt 2 ]]; then
  echo "usage: $0 BUILD_DIR SECONDS_PER_HARNESS [HARNESS...]" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
seconds=$2
shift 2
workers=${RIVO_FUZZ_WORKERS:-1}

if [[ $# -gt 0 ]]; then
  harnesses=("$@")
else
  harnesses=()
  for dir in "$here"/corpus/*/; do harnesses+=("$(basename "$dir")"); done
fi

if [[ -n "${RIVO_FUZZ_WORKDIR:-}" ]]; then
  work=$RIVO_FUZZ_WORKDIR
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

# Limits: one input may take 10 s at most, a process 2 GiB, one allocation
# 512 MiB (an input that makes the library allocate in proportion to a count
# it read instead of the bytes it was given is a finding).
common=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512
        -max_len=8192 -print_final_stats=1)

failed=()
for name in "${harnesses[@]}"; do
  binary=$build/fuzz/fuzz_$name
  if [[ ! -x $binary ]]; then
    echo "fuzz/run.sh: $binary is missing (build the fuzz preset first)" >&2
    exit 2
  fi
  dir=$work/$name
  mkdir -p "$dir/corpus" "$dir/findings"
  rm -f "$dir"/fuzz-*.log
  cp -r "$here/corpus/$name/." "$dir/corpus/"
  options=("${common[@]}" -artifact_prefix="$dir/findings/")
  [[ -f $here/dict/$name.dict ]] && options+=(-dict="$here/dict/$name.dict")

  echo "==== fuzz_$name: ${seconds}s, $workers worker(s)"
  status=0
  if [[ $workers -gt 1 ]]; then
    # Each worker writes fuzz-<n>.log in the current directory and shares
    # what it finds through the corpus directory.
    (cd "$dir" && "$binary" "${options[@]}" -jobs="$workers" -workers="$workers" corpus) \
      >"$dir/run.log" 2>&1 || status=$?
    cat "$dir"/fuzz-*.log >>"$dir/run.log" 2>/dev/null || true
  else
    "$binary" "${options[@]}" "$dir/corpus" >"$dir/run.log" 2>&1 || status=$?
  fi
  runs=$(awk '/^stat::number_of_executed_units/ {n += $2} END {print n + 0}' "$dir/run.log")
  echo "     $runs executions, exit status $status"
  if [[ $status -ne 0 ]] || compgen -G "$dir/findings/*" >/dev/null; then
    failed+=("$name")
    # What libFuzzer and the sanitizers said about the finding, else the end
    # of the log.
    grep -h -E -A4 'ERROR|broken invariant|SUMMARY|Test unit written' "$dir/run.log" | head -n 40 >&2 ||
      tail -n 40 "$dir/run.log" >&2
    if [[ -z "${RIVO_FUZZ_WORKDIR:-}" ]]; then
      # Keep the inputs: the temporary directory goes away.
      mkdir -p "$build/fuzz-findings/$name"
      cp "$dir/findings/"* "$build/fuzz-findings/$name/" 2>/dev/null || true
      echo "     inputs kept in $build/fuzz-findings/$name/" >&2
    else
      echo "     inputs kept in $dir/findings/" >&2
    fi
  fi
done

if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzz/run.sh: findings in: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz/run.sh: no findings"
