#!/usr/bin/env bash
# The kernel binder transport against the kernel's binder driver in a virtual machine
# (release build).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exec bash "$root/platform/binder/vmtest/run-vm-tests.sh" "$root/build/release"
