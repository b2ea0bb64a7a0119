#!/usr/bin/env bash
# build.sh [release|asan|tsan|fuzz|arm64] [TARGET...]: configures and builds one variant (all
# of it, or only the given targets) under build/<variant>.
# The release variant is staged into out/vendor, laid out like the vendor partition, with the
# platform stand-ins it links in out/system; it also builds and stages the ARM builds of the
# deliverables (out/vendor-arm64, out/vendor-arm) and the 32-bit RF card modules, without
# their tests. The arm64 variant (Debian's aarch64-linux-gnu cross compiler, tests run under
# qemu-aarch64-static) is staged the same way into out/vendor-arm64 and out/system-arm64.
# ":staged" as the only target builds what staging installs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
variant=${1:-release}
shift || true
targets=("$@")

build_dir=$root/build/$variant
args=(-G Ninja -S "$root")
case "$variant" in
    release) args+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
    asan) args+=(-DCMAKE_BUILD_TYPE=Debug -DVENDOR_SANITIZE=address) ;;
    tsan) args+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVENDOR_SANITIZE=thread) ;;
    # The deliverables and the fuzzers only: cheap enough to build whole.
    fuzz) args+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang
                 -DCMAKE_CXX_COMPILER=clang++ -DVENDOR_FUZZ=ON -DVENDOR_BUILD_TESTS=OFF) ;;
    arm64) args+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo
                  "-DCMAKE_TOOLCHAIN_FILE=$root/cmake/toolchains/aarch64-linux-gnu.cmake"
                  -DVENDOR_STAGE_SUFFIX=-arm64) ;;
    *) echo "unknown variant: $variant" >&2; exit 2 ;;
esac
args+=(-B "$build_dir")

# stage SUFFIX: installs the deliverables into out/vendor<SUFFIX> and the platform stand-ins
# they link into out/system<SUFFIX>.
stage() {
    rm -rf "$root/out/vendor$1" "$root/out/system$1"
    cmake --install "$build_dir" --prefix "$root/out/vendor$1" --component vendor >/dev/null
    cmake --install "$build_dir" --prefix "$root/out/system$1" --component platform >/dev/null
}

# One build of a folder at a time: the test command's extra suites run side by side and
# each makes sure of the builds it uses.
mkdir -p "$build_dir"
exec {lock}>"$build_dir/.build.lock"
flock "$lock"

# The file API lists the installed targets, for building what staging needs only (":staged").
mkdir -p "$build_dir/.cmake/api/v1/query"
touch "$build_dir/.cmake/api/v1/query/codemodel-v2"
cmake "${args[@]}" >/dev/null
# Staging needs every installed target: after a whole build or ":staged" only.
staging=1
if [[ ${targets[*]} == :staged ]]; then
    mapfile -t targets < <(python3 "$root/scripts/installed-targets.py" "$build_dir")
elif ((${#targets[@]})); then
    staging=0
fi
cmake --build "$build_dir" ${targets[0]:+--target "${targets[@]}"}
((staging)) || exit 0
case "$variant" in
    release)
        stage ""
        echo "Staged deliverables under out/vendor/ and platform stand-ins under out/system/"
        # The RF card modules are 32-bit code for the modem: their own cross build stages them.
        bash "$root/rfcard/build-i686.sh" --no-tests
        bash "$root/scripts/build.sh" arm64 :staged
        bash "$root/kmsprobe/cross/run-cross-checks.sh" --build-only
        echo "Staged the ARM builds under out/vendor-arm64/ and out/vendor-arm/"
        ;;
    arm64)
        stage -arm64
        echo "Staged deliverables under out/vendor-arm64/ and platform stand-ins under out/system-arm64/"
        ;;
esac
