#!/usr/bin/env bash
# Checks that every C++ source and header under version control is formatted
# as .clang-format says. Changes nothing; lists what clang-format would change
# and exits non-zero when there is any. Format a file with
#   clang-format -i FILE
set -euo pipefail
cd "$(dirname "$0")/.."

clang_format=${CLANG_FORMAT:-clang-format}
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [[ ${#files[@]} -eq 0 ]]; then
    echo "check-format: no sources" >&2
    exit 1
fi
echo "check-format: $("$clang_format" --version), ${#files[@]} files"
"$clang_format" --dry-run --Werror "${files[@]}"
echo "check-format: all formatted"
