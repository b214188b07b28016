#!/usr/bin/python3
"""Makes a folder tree of N image files of mixed formats for the folder-load benchmarks.

    make_corpus.py OUTPUT_DIR N [--small | --small-mixed]

A pool of images with realistic pixel sizes and metadata (camera-like JPEGs with EXIF, a thumbnail and
XMP; PNG; animated GIF; lossy, lossless and alpha WebP; multi-page TIFF in both byte orders; BMP), a few
mislabelled and truncated files and some non-image files is copied into folders of about 100 files.
With --small the pool holds only small, valid PNGs and JPEGs of a few kilobytes, and no damaged file is
added: a tree of 100,000 images then stays under a gigabyte, and loading it shows no error box.
With --small-mixed the pool holds small images of every kind instead, camera-like JPEGs among them whose
metadata puts the frame header tens of kilobytes into the file, and no damaged file either.
OUTPUT_DIR/manifest.tsv lists every image file the scan will find, relative to OUTPUT_DIR, with its true
size, or "-" where no size can be read.
"""

import io
import os
import random
import shutil
import struct
import subprocess
import sys

from PIL import Image, ImageDraw


def gradient(size, seed):
    w, h = size
    small = Image.new("RGB", (64, 48))
    rnd = random.Random(seed)
    px = small.load()
    base = [rnd.randrange(256) for _ in range(3)]
    for y in range(48):
        for x in range(64):
            px[x, y] = ((base[0] + 3 * x) % 256, (base[1] + 4 * y) % 256, (base[2] + x + y) % 256)
    return small.resize((w, h), Image.BILINEAR)


def exif_block(seed):
    exif = Image.Exif()
    exif[0x010F] = "Zelmora Optics"  # Make
    exif[0x0110] = "ZX-%d" % (seed % 7)  # Model
    exif[0x0131] = "firmware 1.%d" % seed  # Software
    exif[0x9286] = "x" * 30000  # a large UserComment, as some cameras write
    return exif


def camera_jpeg(size, seed):
    image = gradient(size, seed)
    thumb = gradient((160, 120), seed + 1)
    tbuf = io.BytesIO()
    thumb.save(tbuf, "JPEG", quality=70)
    out = io.BytesIO()
    image.save(out, "JPEG", quality=85, exif=exif_block(seed), progressive=(seed % 3 == 0))
    data = out.getvalue()
    # An APP1 XMP packet and an APP1 block that carries a thumbnail with a frame header of its own.
    xmp = b"http://ns.adobe.com/xap/1.0/\0" + b"<x:xmpmeta>" + b" " * 9000 + b"</x:xmpmeta>"
    thumb_app = b"Exif\0\0II*\0\x08\0\0\0\0\0\0\0\0\0" + tbuf.getvalue()
    segments = b""
    for payload in (thumb_app, xmp):
        segments += b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload
    return data[:2] + segments + data[2:]


def encoded(image, fmt, **options):
    out = io.BytesIO()
    image.save(out, fmt, **options)
    return out.getvalue()


def animated_gif(size, seed):
    frames = [gradient(size, seed + i).convert("P", palette=Image.ADAPTIVE, colors=32) for i in range(4)]
    out = io.BytesIO()
    frames[0].save(out, "GIF", save_all=True, append_images=frames[1:], duration=80, loop=0)
    return out.getvalue()


def tiff_pages(size, seed, big_endian):
    pages = [gradient(size, seed), gradient((size[0] // 2, size[1] // 2), seed + 1)]
    out = io.BytesIO()
    pages[0].save(out, "TIFF", save_all=True, append_images=pages[1:], compression="tiff_deflate")
    data = out.getvalue()
    if big_endian:
        # The imaging library writes little-endian files only.
        data = subprocess.run(["convert", "tiff:-", "-define", "tiff:endian=msb", "tiff:-"], input=data,
                              stdout=subprocess.PIPE, check=True).stdout
        assert data[:2] == b"MM"
    return data


def pool():
    """(name suffix, bytes, width, height) for every kind of file in the corpus."""
    items = []
    for i, size in enumerate([(4000, 3000), (6000, 4000), (4032, 3024), (3000, 4000), (5184, 3456)]):
        items.append((".jpg", camera_jpeg(size, i), size))
    items.append((".JPEG", camera_jpeg((2048, 1536), 11), (2048, 1536)))
    for i, size in enumerate([(1920, 1080), (1280, 720), (512, 512)]):
        rgba = gradient(size, 20 + i).convert("RGBA")
        items.append((".png", encoded(rgba, "PNG"), size))
    for i, size in enumerate([(480, 270), (320, 240)]):
        items.append((".gif", animated_gif(size, 30 + i), size))
    items.append((".webp", encoded(gradient((1600, 900), 40), "WEBP", quality=80), (1600, 900)))
    items.append((".webp", encoded(gradient((800, 600), 41), "WEBP", lossless=True), (800, 600)))
    items.append((".webp", encoded(gradient((640, 480), 42).convert("RGBA"), "WEBP", quality=70), (640, 480)))
    items.append((".tif", tiff_pages((2000, 1500), 50, False), (2000, 1500)))
    items.append((".tiff", tiff_pages((1200, 900), 51, True), (1200, 900)))
    items.append((".bmp", encoded(gradient((800, 600), 60), "BMP"), (800, 600)))
    # A PNG named .jpg: the size comes from its content.
    items.append((".jpg", encoded(gradient((300, 200), 70), "PNG"), (300, 200)))
    return items


def small_pool():
    """(name suffix, bytes, width, height) of small PNGs and JPEGs, a few sizes and encodings of each."""
    items = []
    for i, size in enumerate([(64, 48), (48, 64), (96, 72), (120, 80)]):
        image = gradient(size, 80 + i)
        items.append((".jpg", encoded(image, "JPEG", quality=85, progressive=(i % 2 == 1)), size))
        items.append((".png", encoded(image.convert("RGBA") if i % 2 else image, "PNG"), size))
    items.append((".jpeg", encoded(gradient((80, 60), 90), "JPEG", quality=75), (80, 60)))
    items.append((".png", encoded(gradient((32, 32), 91).convert("P", palette=Image.ADAPTIVE, colors=16), "PNG"),
                  (32, 32)))
    return items


def small_mixed_pool():
    """(name suffix, bytes, width, height) of small images of every kind the list reads."""
    items = []
    for i, size in enumerate([(160, 120), (120, 160), (200, 150)]):
        items.append((".jpg", camera_jpeg(size, 100 + i), size))
    for i, size in enumerate([(96, 72), (72, 96)]):
        image = gradient(size, 110 + i)
        items.append((".jpg", encoded(image, "JPEG", quality=85, progressive=(i == 1)), size))
        items.append((".png", encoded(image.convert("RGBA") if i else image, "PNG"), size))
    items.append((".png", encoded(gradient((32, 32), 112).convert("P", palette=Image.ADAPTIVE, colors=16), "PNG"),
                  (32, 32)))
    items.append((".gif", animated_gif((48, 32), 113), (48, 32)))
    items.append((".webp", encoded(gradient((80, 60), 114), "WEBP", quality=80), (80, 60)))
    items.append((".webp", encoded(gradient((64, 64), 115), "WEBP", lossless=True), (64, 64)))
    items.append((".webp", encoded(gradient((60, 40), 116).convert("RGBA"), "WEBP", quality=70), (60, 40)))
    items.append((".tif", tiff_pages((100, 80), 117, False), (100, 80)))
    items.append((".tiff", tiff_pages((80, 100), 118, True), (80, 100)))
    items.append((".bmp", encoded(gradient((40, 30), 119), "BMP"), (40, 30)))
    return items


def main():
    flags = [a for a in sys.argv[1:] if a in ("--small", "--small-mixed")]
    args = [a for a in sys.argv[1:] if a not in flags]
    if len(args) != 2 or len(flags) > 1:
        sys.exit(__doc__)
    small = bool(flags)
    root, count = args[0], int(args[1])
    if os.path.exists(root):
        shutil.rmtree(root)
    os.makedirs(root)
    if flags == ["--small-mixed"]:
        items = small_mixed_pool()
    else:
        items = small_pool() if small else pool()
    broken_jpeg = items[0][1][:300]  # the header is cut before the frame header
    rnd = random.Random(1)
    manifest = []
    for n in range(count):
        folder = os.path.join(root, "set%03d" % (n // 1000), "day%02d" % ((n // 100) % 10))
        os.makedirs(folder, exist_ok=True)
        roll = rnd.random()
        if small:
            suffix, data, size = items[rnd.randrange(len(items))]
            name = "IMG_%05d%s" % (n, suffix)
        elif roll < 0.005:
            name, data, size = "IMG_%05d.jpg" % n, broken_jpeg, None
        elif roll < 0.008:
            name, data, size = "notes_%05d.jpg" % n, b"not a picture\n", None
        else:
            # Mostly camera JPEGs, as in a photo collection.
            if roll < 0.75:
                kind = items[rnd.randrange(6)]
            else:
                kind = items[rnd.randrange(6, len(items))]
            suffix, data, size = kind
            name = "IMG_%05d%s" % (n, suffix)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        manifest.append((os.path.relpath(os.path.join(folder, name), root), size))
        if n % 250 == 0:
            with open(os.path.join(folder, "readme_%05d.txt" % n), "w") as f:
                f.write("not an image\n")
    with open(os.path.join(root, "manifest.tsv"), "w") as f:
        for path, size in manifest:
            f.write("%s\t%s\t%s\n" % (path, size[0] if size else "-", size[1] if size else "-"))


if __name__ == "__main__":
    main()
