#!/usr/bin/env bash
# kmsprobe built for 64-bit and 32-bit ARM, staged in out/vendor-arm64 and out/vendor-arm,
# and run under qemu-user-static against a host build of the same sources.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exec bash "$root/kmsprobe/cross/run-cross-checks.sh" "$root/build/kmsprobe-cross"
