#!/usr/bin/env python3
"""Writes the card tests' cases from each card's expected.toml.

    expected_cases.py OUT.cpp [MODULE PATH GENERATED_DIR EXPECTED.toml]...

One case per card the build generates: its module name, the built module's path, the folder
of its generated sources and the values its expected.toml gives. The fields follow the order
of card_case in card_cases.h.
"""

import json
import re
import sys
import tomllib
from pathlib import Path

TECHS = ["lte", "nr5g", "wcdma", "gsm", "gnss"]


def fail(where, what):
    raise SystemExit(f"{where}: {what}")


def string(text):
    # JSON string escapes are C++ ones for the texts these files hold.
    return json.dumps(str(text))


def keys(text, where):
    out = []
    for part in str(text).replace(" ", "").split(","):
        m = re.fullmatch(r"(-?\d+)(?:-(\d+))?", part)
        if m is None:
            fail(where, f"bad key range {part!r}")
        out.extend(range(int(m[1]), int(m[2] or m[1]) + 1))
    return out


def braces(items):
    return "{" + ", ".join(items) + "}"


def bands(rows):
    return braces(braces([string(b), str(rx), str(tx)]) for b, rx, tx in rows)


def case(module, path, generated, expected):
    with open(expected, "rb") as f:
        e = tomllib.load(f)
    techs = e["technologies"]
    for tech in techs:
        if tech not in TECHS:
            fail(expected, f"unknown technology {tech!r}")
    splits = []
    for tech, direction, band, family, entries in e["splits"]:
        if tech not in ("lte", "nr5g") or direction not in ("rx", "tx"):
            fail(expected, f"bad split row {tech!r} {direction!r}")
        splits.append(braces([string(tech), "0" if direction == "rx" else "1", str(band),
                              string(family), str(entries)]))
    sig, conc = e["sig_paths"], e["concurrency"]
    fields = [
        ("module", string(module)),
        ("path", string(path)),
        ("generated_dir", string(generated)),
        ("card", string(e["card"])),
        ("hardware_id", str(e["hardware_id"])),
        ("technologies", braces(string(t) for t in techs)),
        ("band_info_rrc", "true" if e["band_info_rrc"] else "false"),
        ("signals", str(e["signals"])),
        ("grfc_signals", str(e["grfc_signals"])),
        ("sig_paths", str(sig["count"])),
        ("sig_first", str(sig["first"])),
        ("sig_last", str(sig["last"])),
        ("ant_keys", braces(str(k) for k in keys(e["antenna_switch_keys"], expected))),
        ("fbrx_paths", str(e["fbrx_paths"])),
        ("concurrency_allowed", str(conc["allowed"])),
        ("concurrency_disallowed", str(conc["disallowed"])),
        ("msim_allowed", str(conc["msim_allowed"])),
        ("msim_disallowed", str(conc["msim_disallowed"])),
        ("conflicts", str(e["conflicts"])),
        ("nr_band_infos", str(e["nr_band_infos"])),
        ("logical_device_flag", str(e["logical_device_flag"])),
        ("rffe_clocks", braces(str(c) for c in e["rffe_clocks"])),
        ("board_version", string(e["board_version"])),
    ]
    fields += [(tech, bands(e["bands"].get(tech, []))) for tech in TECHS]
    fields.append(("splits", braces(splits)))
    body = "".join(f"        /* {name} */ {value},\n" for name, value in fields)
    return f"    card_case{{\n{body}    }},\n"


def main(argv):
    if len(argv) < 2 or (len(argv) - 2) % 4 != 0:
        print(__doc__, file=sys.stderr)
        return 2
    out = Path(argv[1])
    groups = [argv[i:i + 4] for i in range(2, len(argv), 4)]
    cases = "".join(case(*group) for group in groups)
    text = ("// Generated from the cards' expected.toml files. Do not edit.\n"
            '#include "card_cases.h"\n\n'
            "const std::vector<card_case>& card_cases() {\n"
            f"    static const std::vector<card_case> cases = {{\n{cases}    }};\n"
            "    return cases;\n}\n")
    if not out.exists() or out.read_text() != text:
        out.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
