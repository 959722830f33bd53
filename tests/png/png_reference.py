#!/usr/bin/python3
"""Decodes PNG files with independent decoders and writes their samples as PAM.

For every PNG named on the command line, writes OUTDIR/<name>.pam holding the
file's samples in its own colour domain: gray (1), gray+alpha (2), RGB (3) or
RGBA (4) samples per pixel, palette images expanded to their 8-bit RGB entries,
MAXVAL 2^depth - 1 (255 for palette images). No gamma is applied.

Pillow decodes everything except 16-bit images with colour or alpha, which it
reduces to 8 bits; those go through ImageMagick, given a copy of the file
without its colour-space chunks so that it leaves the samples as stored.
"""
import os
import struct
import subprocess
import sys
import tempfile

from PIL import Image

COLOUR_SPACE_CHUNKS = {b"gAMA", b"cHRM", b"sRGB", b"iCCP", b"sBIT"}


def chunks(data):
    pos = 8
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        yield kind, data[pos:pos + 12 + length]
        pos += 12 + length


def header(data):
    width, height, depth, colour_type = struct.unpack(">IIBB", data[16:26])
    return width, height, depth, colour_type


def magick_samples(path, channels):
    data = open(path, "rb").read()
    stripped = data[:8] + b"".join(c for k, c in chunks(data) if k not in COLOUR_SPACE_CHUNKS)
    with tempfile.NamedTemporaryFile(suffix=".png") as tmp:
        tmp.write(stripped)
        tmp.flush()
        raw = subprocess.run(["convert", tmp.name, "-depth", "16", "-endian", "MSB", "rgba:-"],
                             check=True, capture_output=True).stdout
    values = struct.unpack(">%dH" % (len(raw) // 2), raw)
    pick = {2: (0, 3), 3: (0, 1, 2), 4: (0, 1, 2, 3)}[channels]
    return [values[i + c] for i in range(0, len(values), 4) for c in pick]


def pillow_samples(im, depth, colour_type):
    if colour_type == 3:
        return [v for p in im.convert("RGB").getdata() for v in p]
    if colour_type == 0:
        if depth == 16:
            return list(im.getdata())
        top = (1 << depth) - 1
        if im.mode == "1":
            return [1 if v else 0 for v in im.getdata()]
        return [v * top // 255 for v in im.getdata()]
    if colour_type == 4:
        return [v for p in im.convert("LA").getdata() for v in p]
    mode = {2: "RGB", 6: "RGBA"}[colour_type]
    return [v for p in im.convert(mode).getdata() for v in p]


def main():
    outdir = sys.argv[1]
    for path in sys.argv[2:]:
        data = open(path, "rb").read()
        width, height, depth, colour_type = header(data)
        channels = {0: 1, 2: 3, 3: 3, 4: 2, 6: 4}[colour_type]
        maxval = 255 if colour_type == 3 else (1 << depth) - 1
        if depth == 16 and colour_type != 0:
            samples = magick_samples(path, channels)
        else:
            samples = pillow_samples(Image.open(path), depth, colour_type)
        wide = maxval > 255
        body = struct.pack(">%d%s" % (len(samples), "H" if wide else "B"), *samples)
        name = os.path.splitext(os.path.basename(path))[0]
        with open(os.path.join(outdir, name + ".pam"), "wb") as out:
            out.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL %d\nENDHDR\n"
                      % (width, height, channels, maxval))
            out.write(body)


if __name__ == "__main__":
    main()
