#!/usr/bin/env bash
# Builds the fuzz variant and runs the daemon's request-parser fuzzer for a bounded time.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${VESKD_FUZZ_SECONDS:-60}

bash "$root/scripts/build.sh" fuzz veskd_request_fuzzer
fuzzer=$root/build/fuzz/veskd/veskd_request_fuzzer
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp "$root"/veskd/fuzz/corpus/* "$corpus"/
"$fuzzer" -max_total_time="$seconds" -max_len=2048 -print_final_stats=1 "$corpus"
