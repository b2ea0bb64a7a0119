#!/usr/bin/env python3
"""installed-targets.py BUILD_DIR: prints the targets the build installs, one a line.

Reads CMake's file API reply (build.sh places the query before configuring), so a build can
make what staging needs without its tests."""
import json
import pathlib
import sys


def main() -> int:
    reply = pathlib.Path(sys.argv[1]) / ".cmake" / "api" / "v1" / "reply"
    index = json.loads(max(reply.glob("index-*.json")).read_text())
    codemodel = next(o for o in index["objects"] if o["kind"] == "codemodel")
    model = json.loads((reply / codemodel["jsonFile"]).read_text())
    for target in model["configurations"][0]["targets"]:
        if "install" in json.loads((reply / target["jsonFile"]).read_text()):
            print(target["name"])
    return 0


if __name__ == "__main__":
    sys.exit(main())
