#!/usr/bin/env bash
# Builds the whole fuzz variant (every deliverable and the fuzzers) and runs each fuzzer for a
# bounded time from its seed corpus: the daemon's request parser for VESKD_FUZZ_SECONDS (default 60), every other parser
# of outside input for PARSER_FUZZ_SECONDS each (default 20). A crashing input is kept under
# build/fuzz/fuzz-artifacts/.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
request_seconds=${VESKD_FUZZ_SECONDS:-60}
parser_seconds=${PARSER_FUZZ_SECONDS:-20}

# target, folder of its binary and seeds, seconds, longest input
fuzzers=(
    "veskd_request_fuzzer veskd veskd/fuzz/corpus/request $request_seconds 2048"
    "veskd_log_config_fuzzer veskd/fuzz veskd/fuzz/corpus/log_config $parser_seconds 4096"
    "kmsprobe_options_fuzzer kmsprobe/fuzz kmsprobe/fuzz/corpus/options $parser_seconds 256"
    "kmsprobe_blob_fuzzer kmsprobe/fuzz kmsprobe/fuzz/corpus/blobs $parser_seconds 4096"
    "bleprobe_command_fuzzer bleprobe/fuzz bleprobe/fuzz/corpus/commands $parser_seconds 2048"
    "dataconnection_parcel_fuzzer dataconnection/fuzz dataconnection/fuzz/corpus/parcels $parser_seconds 4096"
    "fmhal_packet_fuzzer fmhal/fuzz fmhal/fuzz/corpus/packets $parser_seconds 512"
)

bash "$root/scripts/build.sh" fuzz

build=$root/build/fuzz
artifacts=$build/fuzz-artifacts
mkdir -p "$artifacts"
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
for entry in "${fuzzers[@]}"; do
    read -r target folder seeds seconds max_len <<<"$entry"
    echo "== fuzzing $target for ${seconds}s"
    mkdir "$corpus/$target"
    cp "$root/$seeds"/* "$corpus/$target"/
    "$build/$folder/$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$artifacts/$target-" "$corpus/$target"
done
