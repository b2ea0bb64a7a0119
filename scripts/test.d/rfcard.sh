#!/usr/bin/env bash
# RF card modules: 32-bit build, tests under the emulator, staging (see rfcard/build-i686.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exec bash "$root/rfcard/build-i686.sh"
