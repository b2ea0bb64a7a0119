#!/usr/bin/env bash
# The kernel binder transport against the kernel's binder driver in a virtual machine: the
# release build with its benchmark, then the thread-sanitizer build's tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
run="$root/platform/binder/vmtest/run-vm-tests.sh"
bash "$run" "$root/build/release"
# The thread-sanitizer build holds the concurrent suites only: add the machine's programs.
bash "$root/scripts/build.sh" tsan binder-servicemanager binder-kernel-transport-test \
    binder-roundtrip-bench binder-ndk-kernel-test dataconnection_two_process_tests \
    dataconnection_test_service dataconnection_demo_client dataconnection_hostile_tests \
    dataconnection_hostile_service
BINDER_VM_BENCH=0 bash "$run" "$root/build/tsan"
