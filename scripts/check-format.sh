#!/usr/bin/env bash
# Fails when a tracked C or C++ source is not formatted as .clang-format says.
# With --fix, formats them in place instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t files < <(git ls-files '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
((${#files[@]})) || exit 0
if [[ ${1:-} == --fix ]]; then
    clang-format -i "${files[@]}"
else
    clang-format --dry-run --Werror "${files[@]}"
    echo "Formatting: ${#files[@]} files clean"
fi
