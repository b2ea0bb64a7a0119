#!/usr/bin/env bash
# The kernel binder transport against the kernel's binder driver in a virtual machine: the
# release build with its benchmark, then the thread-sanitizer build's tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
run="$root/platform/binder/vmtest/run-vm-tests.sh"
bash "$run" "$root/build/release"
BINDER_VM_BENCH=0 bash "$run" "$root/build/tsan"
