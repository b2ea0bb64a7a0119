#!/usr/bin/env bash
# kmsprobe against the kernel's virtual KMS driver in a virtual machine (release build).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build/release/kmsprobe"
exec bash "$root/kmsprobe/vmtest/run-vm-tests.sh" "$build/kmsprobe" "$build/vmtest/kmsprobe-readback"
