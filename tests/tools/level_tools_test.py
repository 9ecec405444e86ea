#!/usr/bin/env python3
"""The level atlas and the run chart write real pictures of what they read.

    level_tools_test.py SOURCE_DIR
"""
import importlib.machinery
import importlib.util
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(HERE, "..", ".."))
TOOLS = os.path.join(SOURCE, "tools")
ATLAS = os.path.join(TOOLS, "level-atlas")
sys.dont_write_bytecode = True  # no __pycache__ in the tools folder
sys.path.insert(0, TOOLS)
import levelplot  # noqa: E402

_loader = importlib.machinery.SourceFileLoader("level_atlas", ATLAS)
atlas = importlib.util.module_from_spec(importlib.util.spec_from_loader("level_atlas", _loader))
_loader.exec_module(atlas)


def read_png(path):
    """(width, height, rows of RGB bytes); fails the test on anything but a whole 8-bit RGB PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", f"{path}: no PNG signature"
    pos, idat, header, kinds = 8, b"", None, []
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos : pos + 4])
        kind, body = data[pos + 4 : pos + 8], data[pos + 8 : pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length : pos + 12 + length])
        assert zlib.crc32(kind + body) == crc, f"{path}: bad CRC in {kind}"
        kinds.append(kind)
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    assert kinds[0] == b"IHDR" and kinds[-1] == b"IEND", f"{path}: chunks {kinds}"
    width, height, depth, colour_type = header[:4]
    assert (depth, colour_type) == (8, 2), f"{path}: not 8-bit RGB"
    raw = zlib.decompress(idat)
    stride = width * 3 + 1
    assert len(raw) == height * stride, f"{path}: {len(raw)} bytes of pixels for {width}x{height}"
    assert all(raw[y * stride] == 0 for y in range(height))
    return width, height, [raw[y * stride + 1 : (y + 1) * stride] for y in range(height)]


def colours(rows, x0=0, y0=0, x1=None, y1=None):
    found = set()
    for row in rows[y0:y1]:
        row = row[x0 * 3 : None if x1 is None else x1 * 3]
        found.update(bytes(row[i : i + 3]) for i in range(0, len(row), 3))
    return found


class LevelAtlasTest(unittest.TestCase):
    def test_sheet_shows_the_chosen_levels_with_their_course_props_and_line(self):
        with tempfile.TemporaryDirectory() as out:
            run = subprocess.run([sys.executable, ATLAS, "--levels", "1-3", "--out", out],
                                 capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual(os.listdir(out), ["levels-001-040.png"])
            width, height, rows = read_png(os.path.join(out, "levels-001-040.png"))
        self.assertEqual((width, height), atlas.sheet_size()[::2])
        first_row = atlas.TITLE_H, atlas.TITLE_H + atlas.CELL
        seen = colours(rows, 0, first_row[0], atlas.GAP + 3 * (atlas.CELL + atlas.GAP), first_row[1])
        # Level 1 has a timed barrier, 2 bombs, 3 a swing barrier; all three have road and a driving line.
        for kind in ("ground", "road", "barrier", "bomb", "swing"):
            self.assertIn(bytes(atlas.STYLES[kind][0]), seen, kind)
        self.assertIn(bytes(atlas.LINE), seen)
        # The fourth cell stays empty: level 4 was not asked for.
        x0, y0 = atlas.GAP + 3 * (atlas.CELL + atlas.GAP), atlas.TITLE_H
        cell = colours(rows, x0, y0 + atlas.LABEL_H, x0 + atlas.CELL, y0 + atlas.CELL)
        self.assertEqual(cell, {bytes(atlas.CELL_BACK)})

    def test_unreadable_template_is_named_and_the_sheet_still_written(self):
        with tempfile.TemporaryDirectory() as assets, tempfile.TemporaryDirectory() as out:
            os.symlink(os.path.join(SOURCE, "assets", "prefabs"), os.path.join(assets, "prefabs"))
            os.mkdir(os.path.join(assets, "levels"))
            with open(os.path.join(assets, "levels", "level002.json"), "w") as f:
                f.write('{"root": {"children": [')
            run = subprocess.run([sys.executable, ATLAS, "--assets", assets, "--out", out],
                                 capture_output=True, text=True)
            self.assertEqual(run.returncode, 1)
            self.assertIn("cannot read", run.stderr)
            self.assertIn("level002.json", run.stderr)
            read_png(os.path.join(out, "levels-001-040.png"))


class LevelPlotTest(unittest.TestCase):
    def test_chart_of_the_sample_report(self):
        sample = os.path.join(HERE, "level_report_sample.tsv")
        with tempfile.TemporaryDirectory() as out:
            png = os.path.join(out, "chart.png")
            levelplot.plot_report(sample, png)
            width, height, rows = read_png(png)
        self.assertEqual((width, height), (levelplot.WIDTH, levelplot.HEIGHT))
        # Inside the panels, away from the legend: three cars' runs and the failed ones, and the difficulty.
        times = colours(rows, levelplot.LEFT, levelplot.TIME_TOP, levelplot.RIGHT, levelplot.TIME_BOTTOM)
        for c in levelplot.CAR_COLOURS[:3] + [levelplot.FAILED]:
            self.assertIn(bytes(c), times)
        self.assertNotIn(bytes(levelplot.CAR_COLOURS[3]), colours(rows), "the sample has three cars")
        difficulty = colours(rows, levelplot.LEFT, levelplot.DIFF_TOP, levelplot.RIGHT, levelplot.DIFF_BOTTOM)
        self.assertIn(bytes(levelplot.DIFFICULTY), difficulty)

    def test_report_without_the_columns_is_refused(self):
        with tempfile.TemporaryDirectory() as out:
            tsv = os.path.join(out, "bad.tsv")
            with open(tsv, "w") as f:
                f.write("level\tcar\toutcome\n1\t0\twon\n")
            with self.assertRaisesRegex(ValueError, "game_seconds, wall_seconds, difficulty"):
                levelplot.plot_report(tsv, os.path.join(out, "chart.png"))
            self.assertFalse(os.path.exists(os.path.join(out, "chart.png")))


if __name__ == "__main__":
    unittest.main()
