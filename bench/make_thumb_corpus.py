#!/usr/bin/python3
"""Makes the photos of the thumbnail benchmark: camera-sized JPEGs, every fourth one turned by its EXIF
orientation, and PNGs, a third of them with transparency.

    make_thumb_corpus.py OUTPUT_DIR [JPEGS] [PNGS]

The pictures have a photo's mix of smooth areas and grain, so that their files are of a camera's size
(3 to 5 MB at 4000 by 3000) and decoding them costs what decoding a photo costs.
"""

import multiprocessing
import os
import random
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


def main():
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
