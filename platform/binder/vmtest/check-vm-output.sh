#!/usr/bin/env bash
# Judges the console log of the binder test machine (guest-init.sh). Fails unless every step
# ran and passed; prints the benchmark's lines.
#
# usage: check-vm-output.sh CONSOLE_LOG [BENCH]   (BENCH 0: the benchmark was left out)
set -euo pipefail
console=${1:?usage: check-vm-output.sh CONSOLE_LOG [BENCH]}
bench=${2:-1}
passed=0
failed=0
check() { # DESCRIPTION CONDITION...
    local what=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL: $what" >&2
    fi
}

log=$(tr -d '\r' <"$console")
step_output() { awk -v n="$1" '$0 == "@@@ begin " n { p = 1; next } p && /^@@@ end / { exit } p' <<<"$log"; }
step_rc() { sed -n "s/^@@@ end $1 rc=\\([0-9]*\\)\$/\\1/p" <<<"$log"; }
ran_ok() { [[ $(step_rc "$1") == 0 ]]; }
shows() { grep -qxF -- "$2" <<<"$(step_output "$1")"; }
shows_match() { grep -qE -- "$2" <<<"$(step_output "$1")"; }

check "the guest came up" grep -q '^@@@ guest up ' <<<"$log"
check "the driver loaded" ran_ok load-driver
for node in binder hwbinder vndbinder; do
    check "/dev/$node is a character device" shows_match devices "^c.* /dev/$node\$"
done
check "the context manager serves /dev/vndbinder" \
    shows context-manager "binder-servicemanager: serving /dev/vndbinder"
check "the transport tests passed" ran_ok transport-test
for test in RoundTripCarriesWordsAndText RefusedCallsReturnTheCalleeStatus \
    ServiceManagerAddsFindsAndRefuses ServiceTableIsBoundedAndOneThreadUsesTwoDevices \
    OneWayCallReturnsBeforeTheCalleeFinishes \
    BinderKeepsItsIdentityBothWays DriverReferencesFollowTheRemoteHolder \
    CallsDeathsAndRestartsInterleaveSafely DroppedHandleLetsItsDeathCallbacksGo \
    DeathIsReportedAndCallsFailWithDeadObject; do
    check "KernelTransport.$test passed" shows_match transport-test "^\[       OK \] KernelTransport\.$test "
done
check "the NDK layer's tests passed over the driver" ran_ok ndk-test
for test in BinderKeepsItsIdentityBothWays ALiveServiceKeepsItsName \
    ParcelsWhoseDriverFormDoesNotAddUpAreRefused; do
    check "OverTheDriver.$test passed" shows_match ndk-test "^\[       OK \] OverTheDriver\.$test "
done
check "the data-connection tests passed over the driver" ran_ok two-process-test
for test in AllocationsArriveLaterThroughTheResponse RegistrationIsFollowedByIndications \
    ConfigValuesVersionAndHash AKilledServiceGivesDeadObject TheDeviceStyleClientHearsTheServiceGo; do
    check "TwoProcesses.$test passed" shows_match two-process-test "^\[       OK \] TwoProcesses\.$test "
done
check "the hostile-body tests passed, one of them over the driver" ran_ok hostile-test
for test in OverlappingElementsAreRefusedInProcess OverlappingElementsAreRefusedAcrossASession \
    OverlappingElementsFromAServiceAreRefused; do
    check "HostileBody.$test passed" shows_match hostile-test "^\[       OK \] HostileBody\.$test "
done
# The driver logs commands that do not match its state: frees of buffers it did not hand this
# process, acknowledgements nothing asked for, a second death request on a handle, references
# changed on handles the process does not hold. Handle 0 is left out: a process may take it
# before the device has a context manager, which the driver logs and the process survives.
misuse='BC_[A-Z_]+ .*(no match|not found|mismatch|already set)|refcount change on invalid ref [1-9]'
no_misuse() { ! grep -qE "$misuse" <<<"$(step_output kernel-log)"; }
check "the driver saw no command out of turn" no_misuse
if ((bench)); then
    check "the benchmark ran" ran_ok roundtrip-bench
    for line in "bare round trip" "kernel transport round trip" "ratio kernel transport / bare"; do
        check "the benchmark printed its $line" shows_match roundtrip-bench "^$line: [0-9.]+"
    done
    check "the call benchmark ran" ran_ok kernel-call-bench
    for line in "ratio driver call / bare" "ratio driver call / socket session call"; do
        check "the call benchmark printed its $line" shows_match kernel-call-bench "^$line: [0-9.]+"
    done
fi
check "the guest reached its end" grep -q '^@@@ guest done' <<<"$log"

if ((failed)); then
    echo "--- transport-test output" >&2
    step_output transport-test >&2
    step_output ndk-test >&2
    step_output two-process-test >&2
    step_output hostile-test >&2
    echo "--- context manager and kernel log" >&2
    step_output context-manager >&2
    step_output kernel-log | grep -i binder | head -n 40 >&2 || true
fi
step_output roundtrip-bench
step_output kernel-call-bench
echo "$passed passed, $failed failed"
((failed == 0))
