#!/usr/bin/env bash
# Installs what is needed, checks formatting, builds every variant and runs all tests:
# the plain build, the address + undefined sanitizer build, and the thread sanitizer
# build for the concurrent suites.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
bash scripts/check-format.sh

jobs=$(nproc)
run_ctest() {
    local variant=$1
    shift
    echo "== Tests: $variant"
    ctest --test-dir "build/$variant" --output-on-failure -j "$jobs" --timeout 600 "$@"
}

bash scripts/build.sh release
bash scripts/build.sh asan
bash scripts/build.sh tsan

# Extra suites (device and virtual-machine runs) hook in here.
for extra in scripts/test.d/*.sh; do
    [[ -e $extra ]] || continue
    echo "== $(basename "$extra")"
    bash "$extra"
done

run_ctest asan
run_ctest tsan -L concurrent
run_ctest release
