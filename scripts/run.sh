#!/usr/bin/env bash
# The main job: installs what is needed, builds everything and stages the deliverables.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
bash scripts/build.sh release
find out/vendor -type f | sort
