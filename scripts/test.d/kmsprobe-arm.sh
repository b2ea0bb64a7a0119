#!/usr/bin/env bash
# kmsprobe of the arm64 variant and of its own 32-bit ARM build, run under qemu-user-static
# against the host's release build of the same sources.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exec bash "$root/kmsprobe/cross/run-cross-checks.sh"
