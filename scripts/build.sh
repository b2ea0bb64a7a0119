#!/usr/bin/env bash
# build.sh [release|asan|tsan|fuzz] [TARGET...]: configures and builds one variant (all of
# it, or only the given targets) under build/<variant>.
# The release variant is also staged into out/vendor, laid out like the vendor partition,
# with the platform stand-ins it links in out/system.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
variant=${1:-release}
shift || true

args=(-G Ninja -S "$root" -B "$root/build/$variant")
case "$variant" in
    release) args+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
    asan) args+=(-DCMAKE_BUILD_TYPE=Debug -DVENDOR_SANITIZE=address) ;;
    tsan) args+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVENDOR_SANITIZE=thread) ;;
    # The deliverables and the fuzzers only: cheap enough to build whole.
    fuzz) args+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang
                 -DCMAKE_CXX_COMPILER=clang++ -DVENDOR_FUZZ=ON -DVENDOR_BUILD_TESTS=OFF) ;;
    *) echo "unknown variant: $variant" >&2; exit 2 ;;
esac

cmake "${args[@]}" >/dev/null
cmake --build "$root/build/$variant" ${1:+--target "$@"}
if [[ $variant == release ]]; then
    rm -rf "$root/out/vendor" "$root/out/system"
    cmake --install "$root/build/$variant" --prefix "$root/out/vendor" --component vendor >/dev/null
    cmake --install "$root/build/$variant" --prefix "$root/out/system" --component platform >/dev/null
    # The RF card modules are 32-bit code for the modem: their own cross build stages them.
    (($#)) || bash "$root/rfcard/build-i686.sh" --no-tests
    echo "Staged deliverables under out/vendor/ and platform stand-ins under out/system/"
fi
