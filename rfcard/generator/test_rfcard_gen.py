"""Checks of the generator's reading of board descriptions: key ranges, the description's
consistency rules and stable output."""

import sys
import tempfile
import tomllib
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
import rfcard_gen  # noqa: E402

CARDS = Path(__file__).parent.parent
BOARD = CARDS / "rfcard855" / "board.toml"


def board(path=BOARD):
    with path.open("rb") as f:
        return tomllib.load(f)


class KeyRanges(unittest.TestCase):
    def test_ranges_and_single_keys(self):
        self.assertEqual(rfcard_gen.parse_keys("0-2, 5,7-8", "k"), [0, 1, 2, 5, 7, 8])

    def test_rejects_what_a_sorted_table_cannot_hold(self):
        for text in ("3-1", "0-4,4", "5,2", "0-32768", "a-3", "", "-1"):
            with self.subTest(text=text), self.assertRaises(rfcard_gen.DescriptionError):
                rfcard_gen.parse_keys(text, "k")


class Consistency(unittest.TestCase):
    def generate(self, desc):
        card = rfcard_gen.Card(desc)
        return [card.common(), card.technology(), card.res_alloc()]

    def test_every_board_generates(self):
        # The shipped cards and the test cards, among them one without LTE, WCDMA or GNSS.
        boards = sorted(CARDS.glob("**/board.toml"))
        self.assertGreaterEqual(len(boards), 4)
        for path in boards:
            with self.subTest(path.parent.name):
                self.generate(board(path))
        parts = self.generate(board())
        self.assertIn("rfc_hwid855_1xtorvik_rv31_em_apt_ag_lte_band1_rx_path_info", parts[0].text())

    def test_any_set_of_the_frameworks_technologies(self):
        # A GSM-only card: every other technology's records removed.
        desc = board(CARDS / "rfcard856" / "board.toml")
        desc.update(technologies=["gsm"], conflicts={"gsm": 3}, band_split={},
                    srs_antenna_pairs=[])
        desc["bands"] = {"gsm": desc["bands"]["gsm"]}
        desc["res_alloc"].update(resources={}, pll_keys={}, combos={})
        self.generate(desc)
        for techs in ([], ["gsm", "gsm"], ["gsm", "umts"]):
            with self.subTest(techs=techs), self.assertRaises(rfcard_gen.DescriptionError):
                desc.update(technologies=techs)
                self.generate(desc)

    def test_rejects_inconsistent_descriptions(self):
        cases = {
            "band of a missing class": lambda d: d.update(technologies=["lte", "wcdma", "gsm", "gnss"]),
            "split not described": lambda d: d["band_split"]["lte"].append(["rx", 3, "rx_lte_b3_split_cfg"]),
            "bad direction": lambda d: d["band_split"]["lte"][0].__setitem__(0, "up"),
            "signal number of the end marker": lambda d: d["signals"][0].__setitem__(0, 0xFFFF),
            "six clocks": lambda d: d["rffe"].update(clocks=[6, 6]),
            "source revision": lambda d: d["versions"].update(source="1234"),
            "version text longer than its room": lambda d: d["versions"].update(release="1" * 41),
            "logical device of a missing physical one": lambda d: d["logical_devices"].append([8, 99, 1, 0]),
            "unknown NR band in a bitmask": lambda d: d["res_alloc"].update(nr_sa_bands=[2]),
            "band listed twice": lambda d: d["bands"]["wcdma"].append([1, 4, 1]),
            "band name unfit for a table name": lambda d: d["bands"]["gsm"].append(["9-0", 4, 1]),
        }
        for name, change in cases.items():
            with self.subTest(name):
                desc = board()
                change(desc)
                with self.assertRaises(rfcard_gen.DescriptionError):
                    self.generate(desc)

    def test_rejects_records_of_a_technology_the_card_lacks(self):
        # rfcard856 has no NR5G class.
        cases = {
            "conflicts": lambda d: d["conflicts"].update(nr5g=2),
            "PLL keys": lambda d: d["res_alloc"]["pll_keys"].update(nr5g_1cc=2),
            "PLL keys of LTE with NR5G": lambda d: d["res_alloc"]["pll_keys"].update(lte_nr5g_2cc=2),
            "PLL resources": lambda d: d["res_alloc"]["resources"].update(lte_nr5g=[0]),
            "band combinations": lambda d: d["res_alloc"]["combos"].update(lte_nr5g=3),
            "band split": lambda d: d["band_split"].update(nr5g=[]),
        }
        for name, change in cases.items():
            with self.subTest(name):
                desc = board(CARDS / "rfcard856" / "board.toml")
                change(desc)
                with self.assertRaises(rfcard_gen.DescriptionError):
                    self.generate(desc)

    def test_output_is_stable(self):
        with tempfile.TemporaryDirectory() as out:
            self.assertEqual(rfcard_gen.main(["gen", str(BOARD), out]), 0)
            first = {p.name: p.read_text() for p in Path(out).iterdir()}
            self.assertEqual(rfcard_gen.main(["gen", str(BOARD), out]), 0)
            self.assertEqual(first, {p.name: p.read_text() for p in Path(out).iterdir()})
            self.assertEqual(len(first), 4)


if __name__ == "__main__":
    unittest.main()
