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

required "setup" bash scripts/setup.sh
required "format" bash scripts/check-format.sh
# The release build also stages the ARM builds and the RF card modules, which builds the
# arm64 deliverables; the arm64 build then adds its tests.
required "build: release" bash scripts/build.sh release
required "build: arm64" bash scripts/build.sh arm64
required "build: asan" bash scripts/build.sh asan
required "build: tsan (concurrent)" bash scripts/build.sh tsan vendor_concurrent_tests

# After the builds, two lanes of jobs, each into a log of its own that is printed whole when
# it ends: the extra suites (virtual machines, emulated processors, fuzzing) two at a time,
# which keep the two cores busy, and beside them the CTest run of each build one at a time,
# which mostly waits on its tests' timing and takes up the cores' idle moments.
declare -A lane_slots=([extra]=2 [tests]=1) job_lane=() job_start=() job_pid=()
queued=() # LANE|NAME|COMMAND, in the order they start
queue() { # LANE NAME COMMAND...
    queued+=("$1|$2|${*:3}")
}
running_in() { # LANE
    local name count=0
    for name in "${!job_pid[@]}"; do
        [[ ${job_lane[$name]} == "$1" ]] && count=$((count + 1))
    done
    echo "$count"
}
finish_job() { # NAME
    local name=$1 status=0
    wait "${job_pid[$name]}" || status=$?
    echo "== $name"
    cat "$logs/$name"
    echo "-- $name: $((SECONDS - ${job_start[$name]})) s"
    record "$name" $((SECONDS - ${job_start[$name]})) $status "$(last_summary "$logs/$name")"
    unset "job_pid[$name]"
}
run_ctest() { # VARIANT [CTEST ARGS...]
    local variant=$1
    shift
    ctest --test-dir "build/$variant" --output-on-failure -j "$jobs" --timeout 600 "$@"
}
run_jobs() {
    local entry lane name command waiting
    while ((${#queued[@]} + ${#job_pid[@]})); do
        waiting=()
        for entry in "${queued[@]}"; do
            IFS='|' read -r lane name command <<<"$entry"
            if (($(running_in "$lane") < ${lane_slots[$lane]})); then
                job_lane[$name]=$lane
                job_start[$name]=$SECONDS
                eval "$command" >"$logs/$name" 2>&1 &
                job_pid[$name]=$!
            else
                waiting+=("$entry")
            fi
        done
        queued=(${waiting[@]+"${waiting[@]}"})
        for name in "${!job_pid[@]}"; do
            kill -0 "${job_pid[$name]}" 2>/dev/null || finish_job "$name"
        done
        sleep 1
    done
}

# The long fuzzing run first, beside the machines and emulators one after the other, so the
# two ends close together.
extras=()
for first in fuzz binder-vm kmsprobe-vm arm64; do
    [[ -e scripts/test.d/$first.sh ]] && extras+=("scripts/test.d/$first.sh")
done
for extra in scripts/test.d/*.sh; do
    [[ " ${extras[*]} " == *" $extra "* ]] || extras+=("$extra")
done
for extra in "${extras[@]}"; do
    queue extra "$(basename "$extra" .sh)" bash "$extra"
done
queue tests "tests: asan" run_ctest asan
queue tests "tests: tsan" run_ctest tsan -L concurrent
queue tests "tests: release" run_ctest release
run_jobs

summary
exit $failed
