"""A Wine prefix of a test's own, with a second drive, and the means to run Windows programs in it."""

import os
import shutil
import struct
import subprocess
import tempfile
import zlib


class WinePrefix:
    """A fresh prefix in a temporary folder: C: is its drive_c, D: a folder beside it. Removed on close."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="mirevo-wine-")
        self.prefix = os.path.join(self.root, "prefix")
        self.d_drive = os.path.join(self.root, "d-drive")
        home = os.path.join(self.root, "home")
        os.makedirs(self.d_drive)
        os.makedirs(home)
        # Wine hands the environment to Windows programs: they start as on a Windows desktop, without the Qt
        # settings of the test run here.
        self.env = {name: value for name, value in os.environ.items() if not name.startswith("QT_")}
        self.env.update(WINEPREFIX=self.prefix, WINEDEBUG="-all",
                        # No offer to fetch the browser engine or .NET, which the program does not need, and no
                        # menu entries on this machine's desktop.
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d",
                        # Wine links the prefix's user folders to those of the home: one of its own.
                        HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                        LANG="C.UTF-8", LC_ALL="C.UTF-8")
        try:
            self.run(["wineboot", "--init"], timeout=180, check=True)
            self.wait()
            os.symlink(self.d_drive, os.path.join(self.prefix, "dosdevices", "d:"))
        except BaseException:
            self.close()
            raise

    def close(self):
        subprocess.run(["wineserver", "--kill"], env=self.env, check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def unix_path(self, windows_path):
        """C:\\a\\b: PREFIX/drive_c/a/b; D:\\a: the D folder's a."""
        drive, rest = windows_path[0].lower(), windows_path[3:]
        base = {"c": os.path.join(self.prefix, "drive_c"), "d": self.d_drive}[drive]
        return os.path.join(base, *[part for part in rest.split("\\") if part])

    def run(self, command, timeout=120, **kwargs):
        """A Windows program (a path, or one of Wine's own such as reg) with its arguments."""
        return subprocess.run(["wine", *command], env=self.env, timeout=timeout, capture_output=True, **kwargs)

    def wait(self, timeout=120):
        """Until every program of the prefix has ended."""
        subprocess.run(["wineserver", "--wait"], env=self.env, timeout=timeout, check=False)


def png_bytes(width, height, rgb=(200, 80, 40)):
    """A small RGB PNG."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    row = b"\x00" + bytes(rgb) * width
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(row * height))
            + chunk(b"IEND", b""))


def write_png(path, width=8, height=6):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png_bytes(width, height))
