#!/usr/bin/env bash
# Installs what is needed, checks formatting, builds every variant and runs all tests: the
# plain build, the address + undefined sanitizer build, the thread sanitizer build of the
# concurrent suites, the arm64 build, and the extra suites of scripts/test.d. Prints each
# stage's wall time as it ends and a table of them at the end, with each test run's summary
# line; exits non-zero when any stage failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
jobs=$(nproc)
stages=()
failed=0

# record NAME SECONDS STATUS [NOTE]: one line of the closing table.
record() {
    stages+=("$(printf '%-28s %6s s  %-6s %s' "$1" "$2" "$([[ $3 == 0 ]] && echo ok || echo FAILED)" "${4:-}")")
    [[ $3 == 0 ]] || failed=1
}

# stage NAME COMMAND...: runs a step in the foreground and times it.
stage() {
    local name=$1 start=$SECONDS status=0
    shift
    echo "== $name"
    "$@" || status=$?
    echo "-- $name: $((SECONDS - start)) s"
    record "$name" $((SECONDS - start)) $status
    return $status
}

summary() {
    echo
    echo "== Stage times"
    printf '%s\n' "${stages[@]}"
    echo "total: $((SECONDS / 60)) min $((SECONDS % 60)) s"
}

# A failed setup, format check or build ends the run: nothing after it could pass.
required() {
    stage "$@" || {
        summary
        exit 1
    }
}

# The closing line of a test run in LOG: CTest's or a suite's own count.
last_summary() { # LOG
    grep -E 'tests passed|No tests were found|[0-9]+ passed, [0-9]+ failed' "$1" | tail -1 || true
}

run_ctest() { # VARIANT [CTEST ARGS...]
    local variant=$1 start=$SECONDS status=0
    shift
    echo "== Tests: $variant"
    ctest --test-dir "build/$variant" --output-on-failure -j "$jobs" --timeout 600 "$@" |
        tee "$logs/ctest-$variant" || status=$?
    echo "-- Tests: $variant: $((SECONDS - start)) s"
    record "tests: $variant" $((SECONDS - start)) $status \
        "$(last_summary "$logs/ctest-$variant")"
}

required "setup" bash scripts/setup.sh
required "format" bash scripts/check-format.sh
# The release build also stages the ARM builds and the RF card modules, which builds the
# arm64 deliverables; the arm64 build then adds its tests.
required "build: release" bash scripts/build.sh release
required "build: arm64" bash scripts/build.sh arm64
required "build: asan" bash scripts/build.sh asan
required "build: tsan (concurrent)" bash scripts/build.sh tsan vendor_concurrent_tests

# Extra suites (device and virtual-machine runs, emulated processors, fuzzing) run two at a
# time, each into a log of its own that is printed whole when it ends. Most of them wait on
# one emulated processor or one fuzzer at a time, so a pair shares the two cores well.
extra_slots=2
declare -A extra_start=() extra_pid=()
finish_extra() { # NAME
    local name=$1 status=0
    wait "${extra_pid[$name]}" || status=$?
    echo "== $name"
    cat "$logs/extra-$name"
    echo "-- $name: $((SECONDS - ${extra_start[$name]})) s"
    record "$name" $((SECONDS - ${extra_start[$name]})) $status "$(last_summary "$logs/extra-$name")"
    unset "extra_pid[$name]"
}
wait_for_slot() {
    local name
    while ((${#extra_pid[@]} >= extra_slots)); do
        for name in "${!extra_pid[@]}"; do
            kill -0 "${extra_pid[$name]}" 2>/dev/null || finish_extra "$name"
        done
        ((${#extra_pid[@]} < extra_slots)) || sleep 1
    done
}
# Longest first, so the last pair ends close together.
extras=()
for first in fuzz binder-vm kmsprobe-vm arm64; do
    [[ -e scripts/test.d/$first.sh ]] && extras+=("scripts/test.d/$first.sh")
done
for extra in scripts/test.d/*.sh; do
    [[ " ${extras[*]} " == *" $extra "* ]] || extras+=("$extra")
done
for extra in "${extras[@]}"; do
    wait_for_slot
    name=$(basename "$extra" .sh)
    extra_start[$name]=$SECONDS
    bash "$extra" >"$logs/extra-$name" 2>&1 &
    extra_pid[$name]=$!
done
for name in "${!extra_pid[@]}"; do
    finish_extra "$name"
done

run_ctest asan
run_ctest tsan -L concurrent
run_ctest release

summary
exit $failed
