#!/usr/bin/env python3
"""Turns an RF card's board description (TOML) into the C++ table sources of its module.

    rfcard_gen.py BOARD.toml OUTDIR

Writes OUTDIR/<card>_card.h (the card's name, technologies and table declarations) and the
three module sources <card>_cmn_ag.cpp, <card>_tech_config_ag.cpp and
<card>_res_alloc_info_ag.cpp. Each source holds the card's tables and then includes the
shared class code for its part. The description holds the board's values and counts; the
records that follow from them (path entries, signal-path and antenna-switch records,
concurrency pairs, conflict entries, split ranges, PLL keys) are laid out by the rules below,
the same for every card. The shared class code of each part (rfcard/common/*.inc) is
written into its source.
"""

import re
import sys
import tomllib
from pathlib import Path

TECHS = {  # name: (technology number, path-info table slot)
    "cdma": (0, 0), "gsm": (2, 1), "lte": (8, 2), "tdscdma": (0, 3), "wcdma": (1, 4),
    "wlan": (0, 5), "nr5g": (19, 6), "gnss": (7, 7), "bt": (0, 8),
}
SLOT_ORDER = sorted(TECHS, key=lambda t: TECHS[t][1])
# Technologies the framework has classes for, in the order get_signals_info creates them.
CARD_TECHS = ["lte", "nr5g", "wcdma", "gsm", "gnss"]
SIG_END = 0xFFFF
GRFC_END_TAG = 0x52465357
PLL_KEY_SETS = [  # (table, carriers) in the order the PLL selection tables list them
    ("lte", 1), ("lte", 2), ("lte", 3), ("nr5g", 1), ("nr5g", 2), ("lte_nr5g", 2),
    ("lte_nr5g", 3),
]
# PLL selection tables in their record's order, with the technologies each one needs.
PLL_TABLES = {
    "lte": {"lte"}, "nr5g": {"nr5g"}, "lte_nr5g": {"lte", "nr5g"}, "wcdma": {"wcdma"},
    "srs_carrier_switching": {"lte"},
}
COMBO_TABLES = {"lte": {"lte"}, "nr5g": {"nr5g"}, "lte_nr5g": {"lte", "nr5g"}}
HEX40 = re.compile(r"[0-9a-f]{40}")
VER_INFO_MAX_LEN = 41  # room a caller of get_ver_info gives a text, terminating zero included
COMMON_DIR = Path(__file__).resolve().parent.parent / "common"


class DescriptionError(Exception):
    pass


def need(cond, what):
    if not cond:
        raise DescriptionError(what)


def u(value, bits, what):
    need(isinstance(value, int) and 0 <= value < (1 << bits), f"{what}: {value!r} is not a "
         f"{bits}-bit unsigned number")
    return value


def parse_keys(text, what):
    """'0-39,60-89,236' -> sorted list of distinct keys."""
    keys = []
    for part in str(text).replace(" ", "").split(","):
        m = re.fullmatch(r"(\d+)(?:-(\d+))?", part)
        need(m is not None, f"{what}: bad key range {part!r}")
        first, last = int(m[1]), int(m[2] or m[1])
        need(first <= last, f"{what}: range {part!r} runs backwards")
        keys.extend(range(first, last + 1))
    need(keys == sorted(set(keys)), f"{what}: keys must be ascending and distinct")
    need(keys and keys[-1] < 0x8000, f"{what}: keys must fit a signed 16-bit number")
    return keys


def c_str(text):
    need(all(32 <= ord(c) < 127 and c not in '"\\' for c in text), f"text {text!r}")
    return f'"{text}"'


def init(values):
    return "{" + ", ".join(str(v) for v in values) + "}"


def all_zero(value):
    """Whether an initializer holds nothing but zeros and null pointers."""
    return all(t in ("0", "0x0", "nullptr") for t in re.split(r"[{},\s]+", str(value)) if t)


class Emitter:
    def __init__(self, card):
        self.card = card
        self.decls = []  # extern declarations for the card header
        self.lines = []

    def name(self, family):
        return f"{self.card}_{family}"

    def array(self, ctype, family, rows, exported=True):
        """Defines an array of rows; an empty one is not emitted and reads as null."""
        if not rows:
            return "nullptr"
        name = self.name(family) if exported else family
        if exported:
            self.decls.append(f"extern RFC_EXPORT const {ctype} {name}[];")
        else:
            name = family
        self.lines.append(f"{'' if exported else 'static '}const {ctype} {name}[] = {{")
        self.lines.extend(f"    {row}," for row in rows)
        self.lines.append("};")
        return name

    def record(self, ctype, family, value, exported=True):
        name = self.name(family) if exported else family
        if exported:
            self.decls.append(f"extern RFC_EXPORT const {ctype} {name};")
        # Empty tables (count 0, null pointer) and other all-zero records take no file space.
        zero = "RFC_ZERO_TABLE " if all_zero(value) else ""
        self.lines.append(f"{zero}{'' if exported else 'static '}const {ctype} {name} = {value};")
        return name

    def counted(self, ctype, list_type, family, array_family, rows):
        array = self.array(ctype, array_family, rows)
        return self.record(list_type, family, init([len(rows), array]))

    def text(self):
        return "\n".join(self.lines) + "\n"


class Card:
    def __init__(self, desc):
        self.d = desc
        self.name = desc["card"]
        need(re.fullmatch(r"[a-z][a-z0-9_]*", self.name) is not None, "card name")
        self.hwid = u(desc["hardware_id"], 32, "hardware_id")
        self.techs = desc["technologies"]
        need(isinstance(self.techs, list) and self.techs and set(self.techs) <= set(CARD_TECHS)
             and len(set(self.techs)) == len(self.techs),
             f"technologies: one or more of {CARD_TECHS}, each once")
        self.sig_keys = parse_keys(desc["sig_paths"]["keys"], "sig_paths.keys")
        self.ant_keys = parse_keys(desc["antenna_switch"]["keys"], "antenna_switch.keys")
        self.fbrx_count = u(desc["fbrx"]["count"], 15, "fbrx.count")
        need(self.fbrx_count > 0, "fbrx.count must be at least 1")
        self.bands = {t: desc["bands"].get(t, []) for t in TECHS}
        for tech, rows in self.bands.items():
            need(not rows or tech in self.techs, f"bands.{tech}: the card has no {tech} class")
            for row in rows:
                need(len(row) == 3, f"bands.{tech}: rows are [band, receive paths, transmit paths]")
                need(re.fullmatch(r"[A-Za-z0-9]+", str(row[0])) is not None,
                     f"bands.{tech}: band {row[0]!r} must be letters and digits")
            names = [str(row[0]) for row in rows]
            need(len(names) == len(set(names)), f"bands.{tech}: a band is listed twice")
        self.nr_bands = [int(b) for b, _, _ in self.bands["nr5g"]]
        self.band_info_rrc = bool(desc.get("band_info_rrc", True))
        need(not self.band_info_rrc or self.nr_bands, "band_info_rrc needs NR5G bands")

    # --- common part -------------------------------------------------------------------------

    def emit_signals(self, e):
        rows = []
        for sig in self.d["signals"]:
            need(len(sig) == 11, "signals: rows have 11 fields")
            num, name, *rest = sig
            need(u(num, 16, "signal number") != SIG_END, "signal number 0xFFFF ends the table")
            fields = [u(v, 8 if i < 3 else 32, "signal field") for i, v in enumerate(rest)]
            rows.append(init([hex(num), c_str(name)] + fields[:3] + [0] + fields[3:]))
        rows.append(init([hex(SIG_END), "nullptr"] + [0] * 10))
        e.array("rfc_signal_info_type", "sig_info", rows)
        for family, key in (("sdr_rffe_sig_info", "sdr_rffe"), ("sdr1_rffe_sig_info", "sdr1_rffe")):
            rows = [init([u(i, 16, key), u(k, 32, key)]) for i, k in self.d[key]]
            rows.append(init([hex(SIG_END), "0xFFFFFFFF"]))
            e.array("rfc_sdr_rffe_sig_info_type", family, rows)
        for family, key in (("sdr_grfc_sig_info", "sdr_grfc"), ("sdr1_grfc_sig_info", "sdr1_grfc")):
            rows = [init([u(v, 32, key) for v in row]) for row in self.d[key]]
            rows.append(init([hex(SIG_END), hex(GRFC_END_TAG), 0, 0]))
            e.array("rfc_sdr_grfc_sig_info_type", family, rows)

    def emit_devices(self, e):
        phy = [init([u(v, 32, "phy_devices") for v in row]) for row in self.d["phy_devices"]]
        e.counted("rfc_phy_device_type", "rfc_phy_device_info_type", "phy_devices_list",
                  "phy_devices", phy)
        logical = self.d["logical_devices"]
        for row in logical:
            need(row[1] < len(phy), f"logical device {row[0]} names a missing physical device")
        e.counted("rfc_logical_device_type", "rfc_logical_device_info_type",
                  "logical_devices_list", "logical_devices",
                  [init([u(v, 32, "logical_devices") for v in row]) for row in logical])
        flag = self.d["logical_device_flag"]
        need(flag in (0, 1), "logical_device_flag is 0 or 1")
        e.record("rfc_logical_device_properties_type", "logical_device_properties",
                 init([self.hwid, flag, 2, "{0, 0}"]))
        clocks = self.d["rffe"]["clocks"]
        need(len(clocks) == 6, "rffe.clocks: six settings, channels 0x20 to 0x25")
        clk = init(init([hex(0x20 + i), u(c, 8, "rffe clock")]) for i, c in enumerate(clocks))
        e.record("rfc_cmn_properties_type", "cmn_properties",
                 init([0, self.hwid, u(self.d["revision"], 32, "revision"),
                       2, 6, clk, 0, "{}"]))
        self.device_count = len(logical)

    def path_rows(self, tech, band, band_index, direction, count, cursor):
        rows = []
        for i in range(count):
            sig = self.sig_keys[(cursor + i) % len(self.sig_keys)]
            ant = self.ant_keys[(cursor + i) % len(self.ant_keys)]
            # The first path through a signal path says what its record describes.
            self.sig_path_use.setdefault(sig, (TECHS[tech][0], band_index, direction, ant))
            fbrx = i % self.fbrx_count if direction == 1 else 0xFF
            rows.append(init([sig, ant, (cursor + i) % self.device_count, i, band_index,
                              direction, fbrx, hex(1 << (i % 8)), "{}"]))
        return rows

    def emit_bands(self, e):
        self.sig_path_use = {}
        cursor = 0
        tables = {}
        for tech in SLOT_ORDER:
            number, _ = TECHS[tech]
            entries = []
            for position, (band, rx, tx) in enumerate(self.bands[tech]):
                u(rx, 16, f"{tech} band {band} receive paths")
                u(tx, 16, f"{tech} band {band} transmit paths")
                arrays = []
                for direction, count, word in ((0, rx, "rx"), (1, tx, "tx")):
                    rows = self.path_rows(tech, band, position, direction, count, cursor)
                    cursor += count
                    arrays.append(e.array("rfc_path_entry_type",
                                          f"{tech}_band{band}_{word}_path_info", rows))
                entries.append(init([number, hex(0x400 + position), 0, rx, arrays[0], "{0, 0}",
                                     tx, arrays[1], "{}"]))
            tables[tech] = e.counted("rfc_band_path_info_type", "rfc_band_tbl_type",
                                     f"{tech}_tbl", f"{tech}_path_info", entries)
        e.record("rfc_rfm_path_info_tbl_type", "rfm_path_info_tbl",
                 init([1, init(f"&{tables[t]}" for t in SLOT_ORDER)]))

    def lookup_table(self, e, name, keys, records):
        entries = [init([k, f"&{records}[{i}]"]) for i, k in enumerate(keys)]
        array = e.array("rfc_path_table_entry_type", f"{name}_entries", entries, exported=False)
        return array

    def emit_lookups(self, e):
        n_ant = len(self.ant_keys)
        devices = []
        records = []
        # A signal path no band uses still belongs to one of the card's technologies.
        unused = (TECHS[self.techs[0]][0] if self.techs else 0, 0, 0, None)
        for j, key in enumerate(self.sig_keys):
            count = 1 + j % 3
            first = len(devices)
            for d in range(count):
                devices.append(init([(j + d) % self.device_count, d, j % 4, hex(0x10 + d)]))
            tech, band, direction, ant = self.sig_path_use.get(key, unused)
            records.append(init([key, band, tech, direction,
                                 self.ant_keys[j % n_ant] if ant is None else ant, count,
                                 f"&sig_path_devices[{first}]", "{}"]))
        e.array("rfc_sig_path_device_type", "sig_path_devices", devices, exported=False)
        e.array("rfc_sig_path_ag_data_type", "sig_path_records", records, exported=False)
        entries = self.lookup_table(e, "sig_path_table", self.sig_keys, "sig_path_records")
        e.record("rfc_path_table_info_type", "sig_path_table",
                 init([len(self.sig_keys), entries]), exported=False)

        fbrx = [init([k, k % self.device_count, 0x20 + k]) for k in range(self.fbrx_count)]
        e.array("rfc_fbrx_path_data_type", "fbrx_path_info", fbrx)
        entries = self.lookup_table(e, "fbrx_path_table", list(range(self.fbrx_count)),
                                    self.card_name("fbrx_path_info"))
        e.record("rfc_path_table_info_type", "fbrx_path_table_info",
                 init([self.fbrx_count, entries]))

        ant = [init([k, k % 4, k % self.device_count, k % 8]) for k in self.ant_keys]
        e.array("rfc_ant_switch_path_data_type", "ant_switch_records", ant, exported=False)
        entries = self.lookup_table(e, "antenna_path_table", self.ant_keys, "ant_switch_records")
        e.record("rfc_path_table_info_type", "antenna_path_table",
                 init([len(self.ant_keys), entries]), exported=False)

    def own_tech(self, tech, what):
        need(tech in self.techs, f"{what}.{tech}: the card has no {tech} class")

    def card_name(self, family):
        return f"{self.name}_{family}"

    def pairs(self, keys, count, stride):
        need(count < 1 << 16, "list too long")
        n = len(keys)
        return [init([keys[i % n], keys[(i * stride + 1) % n]]) for i in range(count)]

    def emit_lists(self, e):
        conc = self.d["concurrency"]
        lists = []
        for key, family in (("allowed", "concurrency_exception_allowed"),
                            ("disallowed", "concurrency_exception_disallowed"),
                            ("msim_allowed", "msim_concurrency_exception_allowed"),
                            ("msim_disallowed", "msim_concurrency_exception_disallowed"),
                            ("ant_sharing_allowed",
                             "concurrency_exception_ant_sharing_sig_path_allowed")):
            rows = self.pairs(self.sig_keys, u(conc[key], 16, f"concurrency.{key}"),
                              7 + len(lists))
            lists.append("&" + e.counted("rfc_path_pair_type", "rfc_path_pair_list_type",
                                         f"{family}_list", family, rows))
        e.record("rfc_sig_path_info_type", "sig_path_info", init(lists))

        ants = self.d["antenna_lists"]
        lists = []
        for key, family in (("exception_allowed", "antenna_exception_allowed"),
                            ("exception_disallowed", "antenna_exception_disallowed"),
                            ("path_sel", "ant_path_sel"),
                            ("sel_idx_mapping", "ant_sel_tbl_idx_mapping")):
            rows = self.pairs(self.ant_keys, u(ants[key], 16, f"antenna_lists.{key}"),
                              3 + len(lists))
            list_family = f"{family}_list" if "exception" in family else f"{family}_table"
            lists.append("&" + e.counted("rfc_path_pair_type", "rfc_path_pair_list_type",
                                         list_family, f"{family}_entries", rows))
        e.record("rfc_ant_path_info_type", "ant_path_info", init(lists))

        n = len(self.ant_keys)
        rows = []
        conflicts = self.d["conflicts"]
        need(isinstance(conflicts, dict), "conflicts: entry counts per technology")
        for tech, count in conflicts.items():
            self.own_tech(tech, "conflicts")
            for _ in range(u(count, 16, f"conflicts.{tech}")):
                i = len(rows)
                a, b = self.ant_keys[i % n], self.ant_keys[(i * 5 + 1) % n]
                rows.append(init([a, b, TECHS[tech][0], TECHS[tech][0], hex(1 << (i % 32)),
                                  i % 3]))
        e.counted("rfc_asp_conflict_entry_type", "rfc_asp_conflict_matrix_type",
                  "asp_conflict_matrix_with_num", "asp_conflict_matrix", rows)

    def common(self):
        e = Emitter(self.name)
        self.emit_signals(e)
        self.emit_devices(e)
        self.emit_bands(e)
        self.emit_lookups(e)
        self.emit_lists(e)
        return e

    # --- technology part ---------------------------------------------------------------------

    def technology(self):
        e = Emitter(self.name)
        pairs = self.d.get("srs_antenna_pairs", [])
        if pairs:
            self.own_tech("lte", "srs_antenna_pairs")
        if "lte" in self.techs:
            e.counted("rfc_ant_pair_type", "rfc_ant_switch_srs_grouping_type",
                      "ant_switch_srs_grouping", "ant_switch_pairs",
                      [init([u(a, 8, "srs pair"), u(b, 8, "srs pair")]) for a, b in pairs])
        if "wcdma" in self.techs:
            e.record("rfc_wcdma_properties_type", "wcdma_properties", "{0, 0}")
        if "gsm" in self.techs:
            e.record("rfc_gsm_properties_type", "gsm_properties", "{0, 0}")
        splits = {}
        for split in self.d.get("splits", []):
            name = split["name"]
            need(re.fullmatch(r"[a-z0-9_]+_split_cfg", name) is not None,
                 f"split name {name!r} must end in _split_cfg")
            need(name not in splits, f"split {name} listed twice")
            first, width = u(split["first_channel"], 32, name), u(split["width"], 32, name)
            need(width > 0, f"{name}: width must be positive")
            rows = []
            for i in range(u(split["count"], 16, name)):
                low = first + i * width
                rows.append(init([low, low + width - 1, hex(split["select"] | i),
                                  hex(split["select"] >> 8), i, hex(0xFF)]))
            splits[name] = e.counted("rfc_band_split_entry_type", "rfc_band_split_list_type",
                                     name, name.replace("_split_cfg", "_split_entries"), rows)
        rules = self.d.get("band_split", {})
        for tech in ("lte", "nr5g"):
            if tech not in self.techs:
                need(tech not in rules, f"band_split.{tech}: the card has no {tech} class")
                continue
            rows = []
            for direction, band, table in rules.get(tech, []):
                need(direction in ("rx", "tx"), f"band_split.{tech}: direction rx or tx")
                need(table in splits, f"band_split.{tech}: no split named {table}")
                rows.append(init([0 if direction == "rx" else 1, band, f"&{splits[table]}"]))
            # An empty list is no rows at all: it matches nothing.
            arr = e.array("rfc_band_split_rule_type", f"{tech}_band_split_rows", rows,
                          exported=False)
            e.record("rfc_band_split_rules_type", f"{tech}_band_split_rules",
                     init([len(rows), arr]), exported=False)
        return e

    # --- resource allocation part ------------------------------------------------------------

    def res_alloc(self):
        e = Emitter(self.name)
        res = self.d["res_alloc"]
        rows = [init([i, 1 << (i % 4), hex(1 << i % 32)]) for i in range(u(res["sr_infos"], 16,
                                                                              "sr_infos"))]
        sr = e.counted("rfc_sr_info_type", "rfc_sr_info_tbl_type", "sr_info_tbl_sub_cap_high",
                       "sr_infos_sub_cap_high", rows)
        lte = [int(b) for b, _, _ in self.bands["lte"]]
        # Carrier c of a key set takes the bands of its technology: LTE with NR5G puts LTE
        # first and NR5G after it.
        carrier_bands = {"lte": [lte] * 3, "nr5g": [self.nr_bands] * 3,
                         "lte_nr5g": [lte, self.nr_bands, self.nr_bands]}
        known = {f"{table}_{carriers}cc" for table, carriers in PLL_KEY_SETS}
        for name in res["pll_keys"]:
            need(name in known, f"res_alloc.pll_keys.{name}: no such key set")
        sets = {t: [] for t in PLL_TABLES}
        for table, carriers in PLL_KEY_SETS:
            count = u(res["pll_keys"].get(f"{table}_{carriers}cc", 0), 16, "pll key count")
            if count == 0:
                continue
            for tech in sorted(PLL_TABLES[table]):
                self.own_tech(tech, f"res_alloc.pll_keys.{table}_{carriers}cc")
            bands = carrier_bands[table]
            need(all(bands[c] for c in range(carriers)),
                 f"res_alloc.pll_keys.{table}_{carriers}cc: the card has no bands for it")
            keys = [init([init([bands[c][(i + c) % len(bands[c])] if c < carriers else 0
                                for c in range(3)]), i % 4]) for i in range(count)]
            family = f"{table}_{carriers}cc_pll_sel_search_key_entries_sub_cap_high"
            num = e.record("uint32_t", f"{family}_num", count)
            arr = e.array("rfc_pll_sel_search_key_type", family, keys)
            sets[table].append(init([carriers, f"&{num}", arr]))
        resources = res.get("resources", {})
        for name in resources:
            need(name in PLL_TABLES, f"res_alloc.resources.{name}: no such PLL selection table")
        tables = []
        for table, techs in PLL_TABLES.items():
            # The table's own resource map (each resource's PLL) and index map (its entry in
            # the resource table), from the resources the description gives it.
            used = resources.get(table, [])
            if used:
                for tech in sorted(techs):
                    self.own_tech(tech, f"res_alloc.resources.{table}")
            need(len(used) == len(set(used)), f"res_alloc.resources.{table}: listed twice")
            for index in used:
                need(isinstance(index, int) and 0 <= index < len(rows),
                     f"res_alloc.resources.{table}: no resource {index!r}")
            rsrc = e.array("uint8_t", f"{table}_sr_rsrc_tbl_sub_cap_high", [i % 4 for i in used])
            idx = e.array("uint8_t", f"{table}_rsrc_indices_map_tbl_sub_cap_high", used)
            arr = e.array("rfc_pll_sel_key_set_type", f"{table}_pll_sel_key_sets_sub_cap_high",
                          sets[table])
            tables.append("&" + e.record("rfc_pll_sel_tbl_type",
                                         f"{table}_pll_sel_tbl_sub_cap_high",
                                         init([len(sets[table]), arr, len(used), rsrc, idx])))
        pll = e.record("rfc_ca_pll_sel_tbls_info_type", "ca_pll_sel_tbls_info_ca_cap_high",
                       init(tables))
        e.record("rfc_ca_pll_sel_entry_and_unified_tbls_info_type",
                 "ca_pll_sel_entry_and_unified_tbls_info_ca_cap_high", init([f"&{pll}", f"&{sr}"]))

        groups = [init([i // 4, b]) for i, b in enumerate(self.nr_bands)]
        group_table = e.counted("rfc_nr_band_group_type", "rfc_nr_band_group_table_type",
                                "NR_band_group_table", "NR_band_groups", groups)
        combos = []
        for table, techs in COMBO_TABLES.items():
            count = u(res["combos"].get(table, 0), 16, f"combos.{table}")
            if count:
                for tech in sorted(techs):
                    self.own_tech(tech, f"res_alloc.combos.{table}")
            bands = self.nr_bands if table == "nr5g" else lte
            need(count == 0 or bands, f"combos.{table}: the card has no bands for it")
            rows = [init([bands[i % len(bands)], i % 3, init([(i * 7 + w) % 251
                                                              for w in range(23)])])
                    for i in range(count)]
            arr = e.array("rfc_band_combo_info_per_band_type",
                          f"{table}_info_per_band_sub_cap_high", rows)
            nr = table != "lte"
            combos.append("&" + e.record(
                "rfc_combos_info_table_type", f"{table}_combos_info_table_sub_cap_high",
                init([count, arr, f"&{group_table}" if nr else "nullptr",
                      "rf_endc_band_combo_antenna_table" if nr else "nullptr"])))
        for family in ("final_rfm_band_bw_class_combo_info_table_sub_cap_high",
                       "final_rfm_band_bw_class_combo_info_table_internal_sub_cap_high"):
            e.record("rfc_final_band_combo_info_type", family, init(combos))

        if self.band_info_rrc:
            for level in ("high", "low"):
                rows = [init([b, init([(b + w) % 97 for w in range(12)])])
                        for b in self.nr_bands]
                lst = e.counted("rfc_nr5g_band_info_type", "rfc_nr5g_bands_info_list_type",
                                f"nr5g_bands_info_tbl_{level}", f"nr5g_bands_info_{level}",
                                rows)
                e.record("rfc_bands_info_tbl_type", f"bands_info_tbl_{level}", init([f"&{lst}"]))
        for family, selection in (("nr_bands_bitmask_in_endc_sub_cap_high", "endc"),
                                  ("nr_bands_bitmask_in_sa_sub_cap_high", "sa")):
            words = [0] * 8
            for band in res.get(f"nr_{selection}_bands", self.nr_bands):
                need(band in self.nr_bands, f"res_alloc.nr_{selection}_bands: n{band} unknown")
                words[band // 32] |= 1 << (band % 32)
            e.record("rfc_nr_band_bitmask_type", family, init([init(hex(w) for w in words)]))

        ver = self.d["versions"]
        need(HEX40.fullmatch(ver["source"]) is not None, "versions.source: 40 hex digits")
        texts = []
        for key in ("release", "tool", "board", "source"):
            need(isinstance(ver[key], str) and len(ver[key]) < VER_INFO_MAX_LEN,
                 f"versions.{key}: at most {VER_INFO_MAX_LEN - 1} characters")
            # The text with the size of its array, terminating zero included.
            texts.append(init([c_str(ver[key]), len(ver[key]) + 1]))
        e.lines.append(f"static const rfc_ver_text_type card_version_texts[RFC_VER_TYPES] = "
                       f"{init(texts)};")
        return e


def header(card, parts):
    out = ["// Generated from the card's board description. Do not edit.", "#pragma once", "",
           f"#define RFC_CARD {card.name}"]
    out += [f"#define RFC_CARD_HAS_{t.upper()} {int(t in card.techs)}" for t in CARD_TECHS]
    out += [f"#define RFC_CARD_HAS_BAND_INFO_RRC {int(card.band_info_rrc)}", "",
            '#include "rfc_card_classes.h"', ""]
    for part in parts:
        out.extend(part.decls)
    return "\n".join(out) + "\n"


def source(card, part, shared):
    """The card's tables, then the shared class code written out in full rather than included:
    the traces of that code name this file, so their line numbers must be this file's too."""
    code = (COMMON_DIR / shared).read_text()
    return (f"// Generated from the card's board description. Do not edit.\n"
            f'#include "{card.name}_card.h"\n\n{part.text()}\n'
            f"// Shared class code, from rfcard/common/{shared}.\n{code}")


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    desc_path, out_dir = Path(argv[1]), Path(argv[2])
    try:
        with desc_path.open("rb") as f:
            card = Card(tomllib.load(f))
        parts = [card.common(), card.technology(), card.res_alloc()]
    except (DescriptionError, KeyError, ValueError, TypeError, tomllib.TOMLDecodeError) as err:
        print(f"{desc_path}: {err.__class__.__name__}: {err}", file=sys.stderr)
        return 1
    out_dir.mkdir(parents=True, exist_ok=True)
    files = {
        f"{card.name}_card.h": header(card, parts),
        f"{card.name}_cmn_ag.cpp": source(card, parts[0], "rfc_card_cmn_ag.inc"),
        f"{card.name}_tech_config_ag.cpp": source(card, parts[1], "rfc_card_tech_config_ag.inc"),
        f"{card.name}_res_alloc_info_ag.cpp": source(card, parts[2],
                                                     "rfc_card_res_alloc_info_ag.inc"),
    }
    for name, text in files.items():
        path = out_dir / name
        # Unchanged outputs keep their time stamps, so nothing rebuilds needlessly.
        if not path.exists() or path.read_text() != text:
            path.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
