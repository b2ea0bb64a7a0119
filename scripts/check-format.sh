#!/usr/bin/env bash
# Fails when a tracked C or C++ source is not formatted as .clang-format says.
# With --fix, formats them in place instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# A check that cannot run must fail, not pass having checked nothing.
for tool in git clang-format; do
    command -v "$tool" >/dev/null || { echo "check-format: $tool not found" >&2; exit 1; }
done
listed=$(git ls-files '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
mapfile -t files <<<"$listed"
[[ -n $listed ]] || { echo "check-format: no sources found" >&2; exit 1; }
if [[ ${1:-} == --fix ]]; then
    clang-format -i "${files[@]}"
else
    clang-format --dry-run --Werror "${files[@]}"
    echo "Formatting: ${#files[@]} files clean"
fi
