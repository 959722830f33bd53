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


def lzw(data, old_style=False):
    """TIFF LZW: ClearCode first, a ClearCode when 4094 codes are in use, the
    code width growing one code early (old style: least significant bit
    first, no early growth)."""
    out, buf, count = bytearray(), 0, 0
    width, table, free, dec_next, after_clear = 9, {}, 258, 258, True

    def put(code):
        nonlocal buf, count
        if old_style:
            buf |= code << count
            count += width
            while count >= 8:
                out.append(buf & 0xFF)
                buf >>= 8
                count -= 8
        else:
            buf = (buf << width) | code
            count += width
            while count >= 8:
                out.append((buf >> (count - 8)) & 0xFF)
                count -= 8
            buf &= (1 << count) - 1

    def emit(code):
        nonlocal dec_next, width, after_clear
        put(code)
        if not after_clear and dec_next < 4096:
            dec_next += 1
            if dec_next == (1 << width) - (0 if old_style else 1) and width < 12:
                width += 1
        after_clear = False

    put(256)
    current = None
    for b in data:
        if current is None:
            current = b
        elif (current, b) in table:
            current = table[(current, b)]
        else:
            emit(current)
            table[(current, b)] = free
            free += 1
            if free == 4094:
                put(256)
                width, table, free, dec_next, after_clear = 9, {}, 258, 258, True
            current = b
    if current is not None:
        emit(current)
    put(257)
    if count:
        out.append((buf if old_style else buf << (8 - count)) & 0xFF)
    return bytes(out)


rows = bytes((x * 3 + y * 5) % 256 for y in range(40) for x in range(96))
write("lzw", "text", blocks(len(text) + 16, lzw(text)), lists)
write("lzw", "old", blocks(len(text), lzw(text, True)), lists)
write("lzw", "rows", blocks(len(rows), lzw(rows), lzw(rows[:500])), lists)
noise = bytes((i * 7919 + (i >> 3) * 31) % 251 for i in range(12000))
write("lzw", "full", blocks(len(noise), lzw(noise)), lists)


def first_strip(path):
    """The bytes of the only strip of a little-endian TIFF file."""
    data = open(path, "rb").read()
    (first,) = struct.unpack_from("<I", data, 4)
    (count,) = struct.unpack_from("<H", data, first)
    values = {}
    for i in range(count):
        tag, kind, n, value = struct.unpack_from("<HHII", data, first + 2 + 12 * i)
        if tag in (273, 279):
            values[tag] = value & 0xFFFF if kind == 3 else value
    return data[values[273]:values[273] + values[279]]


import subprocess
import tempfile

# A piece of a fax page recoded two-dimensionally by tiffcp, 200 x 30 pixels.
with tempfile.TemporaryDirectory() as work:
    page = os.path.join(work, "page.tif")
    subprocess.run(["convert", os.path.join(testdata, "tiff/g3test.tif"), "-crop", "200x30+400+300",
                    "+repage", "-type", "bilevel", "-depth", "1", page], check=True)
    for target, name, options, flags in [
        ("ccittfax4", "page", ["-c", "g4"], 0),
        ("ccittfax4", "reversed", ["-c", "g4", "-f", "lsb2msb"], 1),
        ("ccittfax2d", "page", ["-c", "g3:2d"], 0),
        ("ccittfax2d", "fill-reversed", ["-c", "g3:2d:fill", "-f", "lsb2msb"], 1),
    ]:
        coded = os.path.join(work, target + "-" + name + ".tif")
        subprocess.run(["tiffcp", "-L", *options, "-r", "30", page, coded], check=True)
        fax_options = 5 if "g3:2d:fill" in options else 1 if target == "ccittfax2d" else 0
        write(target, name, struct.pack("<IBH", fax_options, flags, 200) +
              blocks(25 * 30, first_strip(coded)), lists)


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
