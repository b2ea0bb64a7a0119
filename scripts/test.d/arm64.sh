#!/usr/bin/env bash
# The arm64 variant's unit and end-to-end tests under qemu-aarch64-static: CMake runs each
# test program through the emulator. What the user-mode emulator cannot give is not run here
# (the host builds run all of it):
#   - a program of the build started by another: the emulator runs one program, and the
#     kernel, which has no binfmt_misc handler for ARM on this machine, refuses the ARM file
#     the test starts ("Exec format error"). So the suites inside the emulated device
#     (device-run starts the build's device-enter and stand-ins; listed in
#     build/arm64/device-suites-not-run), the programs below and the tests below are built
#     but not run;
#   - the display driver's ioctls: the emulator passes only the ioctls it knows to the
#     kernel and answers the others "Function not implemented" itself, so the tests that
#     check how a refused display call is reported do not see the kernel's answer.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build/arm64
# Programs all of whose tests start programs of the build.
programs_starting_programs=(
    bleprobe_console_tests           # runs bleprobe against the stack stand-in
    dataconnection_two_process_tests # starts the test service
)
# Single tests, as CTest names them (regular expressions).
tests_not_run=(
    'DeviceRun\..*'                                         # device-run: enters the device
    'PropertiesTest\.Tools.*'                               # runs setprop and getprop
    'ControlSocket\.LauncherHandsTheBoundSocketToTheService' # runs initlaunch
    'HostileBody\.OverlappingElementsFromAServiceAreRefused' # starts the hostile service
    'Binary\..*'                                            # runs kmsprobe
    'BufferObject\.FailuresAreReported'                     # display ioctls from here on
    'Gamma\.OptionalPropertiesThenTheLegacyCall'
    'SetProperty\.LookUpOrderMessagesAndTarget'
    'AtomicModeSet\.EveryPipeIsLookedUpFirst'
    'AtomicPlanes\.GammaOfTheFirstPlaneBeforeItsCrtc'
)

bash "$root/scripts/build.sh" arm64 >/dev/null
echo "Built, not run under the emulator:"
sed 's/^/    /' "$build/device-suites-not-run"
printf '    %s\n' "${programs_starting_programs[@]}" "${tests_not_run[@]}"

# The tests of those programs, by name, from the test list CTest has.
escaped=$(ctest --test-dir "$build" --show-only=json-v1 | python3 -c '
import json, os, re, sys
programs = set(sys.argv[1:])
for test in json.load(sys.stdin)["tests"]:
    if any(os.path.basename(part) in programs for part in test.get("command", [])):
        print(re.sub(r"([^A-Za-z0-9_])", r"\\\1", test["name"]))
' "${programs_starting_programs[@]}")
mapfile -t excluded <<<"$escaped"
exclude=$(IFS='|' && echo "^(${excluded[*]}${excluded[*]:+|}${tests_not_run[*]})$")
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 900 -E "$exclude"
