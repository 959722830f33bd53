#!/usr/bin/env python3
# Writes the decoder targets' seed inputs in their harness layout (options,
# 16-bit output window, then 16-bit block lengths and blocks) and their lists.
import os, struct, zlib

here = os.path.dirname(os.path.abspath(__file__))
testdata = os.environ.get("CORVALA_TESTDATA_DIR", "/work/shared/testdata")


def blocks(window, *parts):
    out = struct.pack("<H", window)
    for p in parts:
        out += struct.pack("<H", len(p)) + p
    return out


def write(target, name, data, lists):
    path = os.path.join(here, f"{target}-{name}.bin")
    with open(path, "wb") as f:
        f.write(data)
    lists.setdefault(target, []).append(os.path.basename(path))


lists = {}
packbits = bytes([2, 1, 2, 3, 0xFE, 7, 0x80, 0, 9])
write("packbits", "runs", blocks(16, packbits, packbits), lists)
text = b"corvala contact sheet " * 20
write("lz77", "zlib", bytes([1]) + blocks(512, zlib.compress(text)), lists)
z = zlib.compress(text)
write("lz77", "split", bytes([1]) + blocks(64, z[:10], z[10:]), lists)
write("lz77", "reset", bytes([9]) + blocks(512, z, z), lists)
write("thunder", "codes", struct.pack("<H", 8) + blocks(8, bytes([0x05, 0x47, 0x88, 0xC7, 0x3F, 0x81])), lists)
g3 = open(os.path.join(testdata, "tiff/g3test.g3"), "rb").read()[:4000]
fax = struct.pack("<IBH", 0, 0, 1728)
write("ccittfax3", "g3test", fax + blocks(216 * 40, g3), lists)
write("ccittmh", "g3test", fax + blocks(216 * 40, g3[1:]), lists)
write("ccittmh", "reversed", struct.pack("<IBH", 0, 1, 1728) + blocks(216 * 8, g3[:600]), lists)
def exif(order, orientation, extra=()):
    """An Exif APP1 payload: a TIFF structure whose first directory holds the
    orientation (and extra SHORT entries), then a next-directory offset."""
    e = "<" if order == b"II" else ">"
    entries = sorted([(274, orientation)] + list(extra))
    tiff = order + struct.pack(e + "HI", 42, 8) + struct.pack(e + "H", len(entries))
    for tag, value in entries:
        tiff += struct.pack(e + "HHIHH", tag, 3, 1, value, 0)
    return b"Exif\0\0" + tiff + struct.pack(e + "I", 0)


write("exif", "intel", exif(b"II", 6), lists)
write("exif", "motorola", exif(b"MM", 8, [(256, 4000), (257, 3000), (296, 2)]), lists)

for target, paths in lists.items():
    with open(os.path.join(here, "..", f"{target}.seeds"), "w") as f:
        f.write("".join(f"fuzz/seeds/{p}\n" for p in paths))

# One complete JPEG strip of a 16 x 8 YCbCr image (4:2:0), made by ImageMagick.
import subprocess

jpeg = subprocess.run(["convert", "-size", "16x8", "gradient:red-blue", "-quality", "90",
                       "-sampling-factor", "2x2", "jpg:-"], check=True, capture_output=True).stdout
header = struct.pack("<HHHHBBB", 16, 8, 0, 48, 3, 8, 1 | 4 | 16) + bytes([2, 2])
header += struct.pack("<H", 0)
write("tiffjpeg", "strip", header + blocks(48 * 8, jpeg), lists)
with open(os.path.join(here, "..", "tiffjpeg.seeds"), "w") as f:
    f.write("fuzz/seeds/tiffjpeg-strip.bin\n")
