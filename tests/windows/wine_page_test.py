#!/usr/bin/env python3
"""mirevo-page.exe under Wine writes, byte for byte, the page that this build's own page code writes for the same
list with Windows' path rules: relative addresses beside and below the page, file:// addresses for other drives,
folders with spaces and '#', names beyond ASCII, a drive's root.
    wine_page_test.py WINDOWS_FOLDER WINDOWS_FORM_PAGE_TOOL"""

import os
import subprocess
import sys
import unittest

from wine import WinePrefix, write_png

FOLDER = TOOL = None

# (name, page, images, options): Windows paths; every image is made before the run.
CASES = [
    ("beside and below the page", r"C:\Gallery\index.html",
     [r"C:\Gallery\a.png", r"C:\Gallery\sub\b.png"], []),
    ("a drive's root", r"D:\index.html", [r"D:\root.png", r"D:\in\deep\c.png"], []),
    ("spaces and hash marks", r"C:\Photo Album #1\page.html",
     [r"C:\Photo Album #1\x #2.png", r"C:\Photo Album #1\50% off\y.png"], []),
    ("another drive", r"C:\Pages\other.html", [r"D:\Pictures\z.png", r"C:\Pages\near.png"], []),
    ("above the page", r"C:\A\B\up.html", [r"C:\A\top.png", r"C:\elsewhere\far.png"], []),
    ("names beyond ASCII", r"C:\Fotos\Mädchen.html",
     [r"C:\Fotos\Mädchen ñ.png", "C:\\Fotos\\\u65e5\u672c\\\u5199\u771f.png", "D:\\\u00c5land\\\u00e9t\u00e9.png"],
     []),
    ("every link and setting", r"D:\Site\links.html", [r"D:\Site\one.png", r"C:\two.png"],
     ["--link", "popup", "--columns", "3", "--height", "120px", "--width", "50%", "--background", "#102030",
      "--header", "Über <b>uns</b>", "--footer", "Fuß"]),
    ("no links", r"C:\nolinks.html", [r"C:\n.png"], ["--link", "none"]),
]


class WinePageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wine = WinePrefix()
        cls.addClassCleanup(cls.wine.close)

    def test_pages(self):
        for name, page, images, options in CASES:
            with self.subTest(name):
                for image in images:
                    write_png(self.wine.unix_path(image))
                os.makedirs(os.path.dirname(self.wine.unix_path(page)), exist_ok=True)
                arguments = ["--output", page, *options, *images]
                done = self.wine.run([os.path.join(FOLDER, "mirevo-page.exe"), *arguments])
                self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
                with open(self.wine.unix_path(page), "rb") as f:
                    written = f.read()
                expected = subprocess.run([TOOL, *arguments], check=True, capture_output=True).stdout
                self.assertEqual(written.decode(), expected.decode())

    def test_folder_scan_and_list(self):
        # Add Folder's scan on Windows: the tree in name order, sizes from the headers. The listing escapes "\\"
        # and writes names in UTF-8, which holds every name.
        for path, size in [(r"D:\Scan\b.png", (5, 4)), (r"D:\Scan\a #1.png", (7, 3)),
                           (r"D:\Scan\Ünter\c.png", (2, 9)),
                           ("D:\\Scan\\\u5199\u771f.png", (4, 4))]:
            write_png(self.wine.unix_path(path), *size)
        with open(self.wine.unix_path(r"D:\Scan\notes.txt"), "w") as f:
            f.write("not an image")
        done = self.wine.run([os.path.join(FOLDER, "mirevo-page.exe"), "--list", "D:\\Scan"])
        self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
        listed = done.stdout.decode().splitlines()
        self.assertEqual(len(listed), 4)
        self.assertIn(r"D:\\Scan\\Ünter\\c.png" "\t2\t9", listed)
        # In the same order and with the same sizes as this build's scan of the same tree.
        linux = subprocess.run([os.path.join(os.path.dirname(TOOL), "mirevo-page"), "--list",
                                os.path.join(self.wine.d_drive, "Scan")], check=True, capture_output=True)
        as_windows = [line.replace(self.wine.d_drive, "D:").replace("/", "\\\\")
                      for line in linux.stdout.decode().splitlines()]
        self.assertEqual(listed, as_windows)

    def test_page_on_standard_output(self):
        # The same bytes as the page written to a file of the same place: no line break turned into CR LF.
        write_png(self.wine.unix_path(r"D:\Out\o.png"))
        folder = self.wine.unix_path("D:\\Out")
        program = os.path.join(FOLDER, "mirevo-page.exe")
        to_file = self.wine.run([program, "--output", "index.html", "o.png"], cwd=folder)
        self.assertEqual(to_file.returncode, 0, to_file.stderr.decode(errors="replace"))
        to_output = self.wine.run([program, "--output", "-", "o.png"], cwd=folder)
        self.assertEqual(to_output.returncode, 0, to_output.stderr.decode(errors="replace"))
        with open(os.path.join(folder, "index.html"), "rb") as f:
            written = f.read()
        self.assertNotIn(b"\r\r\n", to_output.stdout)
        self.assertEqual(to_output.stdout, written)

    def test_unwritable_page_fails(self):
        write_png(self.wine.unix_path(r"C:\ok.png"))
        done = self.wine.run([os.path.join(FOLDER, "mirevo-page.exe"), "--output", r"Q:\no\such\drive.html",
                              r"C:\ok.png"])
        self.assertEqual(done.returncode, 1)
        self.assertIn("Cannot create file", done.stderr.decode(errors="replace"))


if __name__ == "__main__":
    FOLDER, TOOL = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
