#!/usr/bin/python3
"""Makes the photos of the thumbnail benchmark: camera-sized JPEGs, every fourth one turned by its EXIF
orientation, and PNGs, a third of them with transparency; or, with --large, one large image of each kind that
the decoders read by rows or at a smaller scale (PNG of 8 and 16 bits, RGB and grey, WebP lossy and lossless,
16-bit TIFF) and a camera JPEG beside them.

    make_thumb_corpus.py OUTPUT_DIR [JPEGS] [PNGS]
    make_thumb_corpus.py --large OUTPUT_DIR

The pictures have a photo's mix of smooth areas and grain, so that their files are of a camera's size
(3 to 5 MB at 4000 by 3000) and decoding them costs what decoding a photo costs.
"""

import multiprocessing
import os
import random
import subprocess
import sys

from PIL import Image


def picture(size, seed):
    rnd = random.Random(seed)
    w, h = size
    small = Image.new("RGB", (8, 6))
    small.putdata([tuple(rnd.randrange(256) for _ in range(3)) for _ in range(48)])
    picture = small.resize(size, Image.BICUBIC)
    # Grain and detail: noise at two scales, as sensor noise and texture.
    fine = Image.effect_noise(size, 24).convert("RGB")
    coarse = Image.effect_noise((w // 16, h // 16), 60).resize(size, Image.BILINEAR).convert("RGB")
    picture = Image.blend(picture, coarse, 0.25)
    return Image.blend(picture, fine, 0.2)


def photo(args):
    out, i = args
    exif = Image.Exif()
    exif[0x010F] = "Benchmark Camera"
    if i % 4 == 0:
        exif[0x0112] = (3, 6, 8)[(i // 4) % 3]
    picture((4000, 3000), i).save(os.path.join(out, "photo%03d.jpg" % i), quality=92, exif=exif.tobytes())


def drawing(args):
    out, i = args
    image = picture((1600, 1200), 1000 + i)
    if i % 3 == 0:
        image.putalpha(Image.linear_gradient("L").resize(image.size))
    image.save(os.path.join(out, "drawing%03d.png" % i))


def vips(*args):
    subprocess.run(["vips", *args], check=True)


def large(job):
    out, name = job
    path = os.path.join(out, name)
    if name == "png24-8.png":
        picture((6000, 4000), 1).save(path, compress_level=6)
    elif name == "png24-16.png":
        # Samples of 16 bits that use all of them: the 8-bit picture times 257, plus a grain of its own.
        base = os.path.join(out, "png24-16-base.png")
        picture((6000, 4000), 2).save(base, compress_level=1)
        vips("cast", base, path + ".v", "ushort")
        vips("linear", path + ".v", path + "2.v", "257", "0")
        vips("cast", path + "2.v", path + "4.v", "ushort")
        # Tagged as 16-bit RGB, or the saver would cut the samples to 8 bits.
        vips("copy", path + "4.v", path + "3.v", "--interpretation", "rgb16")
        os.remove(path + "4.v")
        vips("pngsave", path + "3.v", path, "--compression", "6", "--bitdepth", "16")
        for tmp in (base, path + ".v", path + "2.v", path + "3.v"):
            os.remove(tmp)
    elif name == "png96-rgb.png":
        picture((12000, 8000), 3).save(path, compress_level=6)
    elif name == "png96-grey.png":
        picture((12000, 8000), 4).convert("L").save(path, compress_level=6)
    elif name == "webp50-lossy.webp":
        picture((8660, 5774), 5).save(path, quality=80)
    elif name == "webp50-lossless.webp":
        picture((8660, 5774), 6).save(path, lossless=True, quality=0, method=0)
    elif name == "tiff40-16.tif":
        base = os.path.join(out, "tiff40-base.png")
        picture((7746, 5164), 7).save(base, compress_level=1)
        vips("cast", base, path + ".v", "ushort")
        vips("linear", path + ".v", path + "2.v", "257", "0")
        vips("cast", path + "2.v", path + "3.v", "ushort")
        vips("tiffsave", path + "3.v", path, "--compression", "deflate", "--predictor", "horizontal")
        for tmp in (base, path + ".v", path + "2.v", path + "3.v"):
            os.remove(tmp)
    elif name == "jpeg24.jpg":
        picture((6000, 4000), 8).save(path, quality=92)


LARGE = ["png24-8.png", "png24-16.png", "png96-rgb.png", "png96-grey.png", "webp50-lossy.webp",
         "webp50-lossless.webp", "tiff40-16.tif", "jpeg24.jpg"]


def main():
    if sys.argv[1] == "--large":
        out = sys.argv[2]
        os.makedirs(out, exist_ok=True)
        with multiprocessing.Pool(2) as pool:
            pool.map(large, [(out, name) for name in LARGE], chunksize=1)
        open(os.path.join(out, ".complete"), "w").close()
        return
    out = sys.argv[1]
    jpegs = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    pngs = int(sys.argv[3]) if len(sys.argv) > 3 else 50
    os.makedirs(out, exist_ok=True)
    with multiprocessing.Pool() as pool:
        pool.map(photo, [(out, i) for i in range(jpegs)])
        pool.map(drawing, [(out, i) for i in range(pngs)])
    open(os.path.join(out, ".complete"), "w").close()


if __name__ == "__main__":
    main()
