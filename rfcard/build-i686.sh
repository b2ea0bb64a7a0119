#!/usr/bin/env bash
# build-i686.sh [--no-tests]: the RF card modules' 32-bit build under build/rfcard-i686 (cross
# compiler, cmake/toolchains/i686-linux-gnu.cmake), its tests under qemu-i386-static through
# CTest, then staging: the modules into out/vendor/lib/rfa, rfcard-dump into out/vendor/bin and
# the framework stand-in it loads them with into out/system/lib.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/rfcard-i686
tests=ON
[[ ${1:-} == --no-tests ]] && tests=OFF

cmake -G Ninja -S "$root/rfcard" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/i686-linux-gnu.cmake" \
    -DVENDOR_BUILD_TESTS=$tests >/dev/null
cmake --build "$build"
if [[ $tests == ON ]]; then
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300
fi
cmake --install "$build" --prefix "$root/out/vendor" --component vendor >/dev/null
cmake --install "$build" --prefix "$root/out/system" --component platform >/dev/null
echo "Staged the RF card modules under out/vendor/lib/rfa/"
