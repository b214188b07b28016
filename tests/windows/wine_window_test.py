#!/usr/bin/env python3
"""mirevo.exe under Wine on an X server of the test's own: its caption comes from its version resource, the
update check keeps its values in the registry under the user's key, Add Folder through the real dialog fills the
list and Create writes the page that this build's page code writes for it.
    wine_window_test.py WINDOWS_FOLDER WINDOWS_FORM_PAGE_TOOL      (run by on_xvfb and with_window_manager)"""

import datetime
import http.server
import os
import re
import ssl
import subprocess
import sys
import threading
import time
import unittest
import urllib.parse

from wine import WinePrefix, write_png

FOLDER = TOOL = None
CAPTION = "ZELMORA - Mirevo"
NEWER = "2.1.0.0"
DOWNLOAD = "https://www.zelmora.example/download/mirevo-2.1.exe"


class Site(http.server.ThreadingHTTPServer):
    """The maker's site on port 443 of this namespace (with_site_stand_in): it announces a newer version and
    keeps the fields of every check."""

    def __init__(self):
        self.checks = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(handler):
                body = handler.rfile.read(int(handler.headers.get("Content-Length", 0)))
                if handler.path != "/php/check2.php":
                    handler.send_error(404)
                    return
                self.checks.append(dict(urllib.parse.parse_qsl(body.decode())))
                reply = (f"<version>{NEWER}</version>\r\n<url>{DOWNLOAD}</url>\r\n<info>x</info>\r\n"
                         "<result>1</result>\r\n").encode()
                handler.send_response(200)
                handler.send_header("Content-Type", "text/plain; charset=utf-8")
                handler.send_header("Content-Length", str(len(reply)))
                handler.end_headers()
                handler.wfile.write(reply)

            def log_message(handler, *_):
                pass

        super().__init__(("127.0.0.1", 443), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.environ["SITE_CERTIFICATE"], os.environ["SITE_KEY"])
        self.socket = context.wrap_socket(self.socket, server_side=True)
        threading.Thread(target=self.serve_forever, daemon=True).start()


def xdotool(*arguments, check=True):
    return subprocess.run(["xdotool", *arguments], check=check, capture_output=True, text=True,
                          timeout=30).stdout.strip()


def wait_for_window(name, timeout=60):
    """The id of a shown window whose whole name is `name`."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = xdotool("search", "--onlyvisible", "--name", "^" + re.escape(name) + "$", check=False)
        if found:
            return found.split()[-1]
        time.sleep(0.2)
    raise AssertionError(f"no window named {name!r} within {timeout} s; shown: {shown_windows()}")


def shown_windows():
    ids = xdotool("search", "--onlyvisible", "--name", ".", check=False).split()
    return [xdotool("getwindowname", i, check=False) for i in ids]


def wait_until(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.2)
    raise AssertionError(f"{what} did not happen within {timeout} s")


class WineWindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.site = Site()
        cls.addClassCleanup(cls.site.shutdown)
        cls.wine = WinePrefix()
        cls.addClassCleanup(cls.wine.close)
        # The page opens in "the browser": here a program that does nothing, not one of this machine's.
        cls.wine.run(["reg", "add", r"HKCU\Software\Wine\WineBrowser", "/v", "Browsers", "/d", "true",
                      "/f"], check=True)
        cls.images = [r"D:\Photos\b.png", r"D:\Photos\a #1.png", r"D:\Photos\Ünter\c.png"]
        for image in cls.images:
            write_png(cls.wine.unix_path(image))
        cls.program = subprocess.Popen(["wine", os.path.join(FOLDER, "mirevo.exe")], env=cls.wine.env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        cls.addClassCleanup(cls.program.kill)
        cls.window = wait_for_window(CAPTION, timeout=90)

    def registry_values(self):
        done = self.wine.run(["reg", "query", r"HKCU\SOFTWARE\Microsoft\VS\ServiceModules", "/s"])
        values = {}
        for line in done.stdout.decode(errors="replace").splitlines():
            parts = line.split(None, 2)
            if len(parts) == 3 and parts[1].startswith("REG_"):
                values[parts[0]] = parts[2]
        return values

    def test_1_update_check_keeps_its_values_in_the_registry(self):
        # The check starts about a second after the window, over HTTPS with Windows' own TLS and trust.
        wait_until(lambda: "CurrentURL" in self.registry_values(), 60, "the update check's writes")
        self.assertEqual(len(self.site.checks), 1)
        self.assertEqual(self.site.checks[0]["appname"], CAPTION)
        self.assertEqual(self.site.checks[0]["version"], "2.0")
        values = self.registry_values()
        self.assertEqual(values["CurrentVersion"], NEWER)
        self.assertNotIn(DOWNLOAD, values["CurrentURL"])  # kept scrambled
        self.assertEqual(values["InstalledVersion"], "2.0")
        self.assertEqual(values["HowMany"], "1")
        self.assertEqual(values["LastUpdateCheckCount"], "1")
        # In the user's short date format, which Wine's default locale sets.
        today = datetime.date.today()
        self.assertRegex(values["LastUpdateCheck"], rf"\b0?{today.day}\b")
        self.assertIn(str(today.year), values["LastUpdateCheck"])

    def test_2_add_folder_and_create(self):
        xdotool("windowactivate", "--sync", self.window)
        xdotool("key", "--clearmodifiers", "alt+i")
        xdotool("key", "d")
        dialog = wait_for_window("Select folder:")
        # The name box holds the folder the dialog opened at, selected or not: it is replaced.
        xdotool("windowactivate", "--sync", dialog)
        xdotool("key", "ctrl+a")
        xdotool("type", "--delay", "30", r"D:\Photos")
        xdotool("key", "Return")
        wait_until(lambda: "Select folder:" not in shown_windows(), 30, "the folder dialog's closing")

        page = r"D:\Photos\gallery.html"
        xdotool("windowactivate", "--sync", self.window)
        xdotool("key", "ctrl+Return")
        save = wait_for_window("Save As", timeout=30)
        xdotool("windowactivate", "--sync", save)
        xdotool("key", "ctrl+a")
        xdotool("type", "--delay", "30", page)
        xdotool("key", "Return")
        # Add Folder's order: the tree in name order.
        in_order = [r"D:\Photos\a #1.png", r"D:\Photos\b.png", r"D:\Photos\Ünter\c.png"]
        expected = subprocess.run([TOOL, "--output", page, *in_order], check=True, capture_output=True).stdout
        written = self.wine.unix_path(page)

        def page_bytes():
            try:
                with open(written, "rb") as f:
                    return f.read()
            except FileNotFoundError:
                return b""
        # The page appears whole, under its name, once written.
        wait_until(lambda: os.path.exists(written), 30, "the page's writing")
        self.assertEqual(page_bytes().decode(), expected.decode())


    def test_3_about_box_buttons_show_their_captions(self):
        # The About window is dark; its OK button (at 97, 268, 122 x 33 in the window) must show its caption in
        # the middle: light text on a dark face, not white on the light face of Windows' own theme.
        from PIL import Image
        xdotool("windowactivate", "--sync", self.window)
        xdotool("key", "--clearmodifiers", "alt+e")
        xdotool("key", "a")
        about = wait_for_window("About Mirevo")
        geometry = dict(line.split("=") for line in xdotool("getwindowgeometry", "--shell", about).splitlines())
        # Wine draws the frame inside the X window: as wide on every side but the caption's, and the window's
        # inside is 446 x 374.
        border = (int(geometry["WIDTH"]) - 446) // 2
        caption = int(geometry["HEIGHT"]) - 374 - border
        x, y = int(geometry["X"]) + border + 97, int(geometry["Y"]) + caption + 268
        shot = os.path.join(self.wine.root, "about.png")

        def caption_levels():
            subprocess.run(["import", "-window", "root", shot], check=True, timeout=30)
            return sorted(Image.open(shot).convert("L").crop((x + 30, y + 8, x + 92, y + 25)).getdata())

        # Until the window has painted its buttons, or ten seconds.
        deadline = time.monotonic() + 10
        levels = caption_levels()
        while not (levels[len(levels) // 2] < 100 and levels[-1] > 200) and time.monotonic() < deadline:
            time.sleep(0.2)
            levels = caption_levels()
        self.assertLess(levels[len(levels) // 2], 100, "the button's face is not dark")
        self.assertGreater(levels[-1], 200, "the button shows no light caption")
        xdotool("key", "Escape")


if __name__ == "__main__":
    FOLDER, TOOL = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
