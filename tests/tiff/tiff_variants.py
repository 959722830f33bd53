#!/usr/bin/python3
"""TIFF files as other programs and odd writers leave them, for the reader's
table of variants (TIFFVariantTest.cpp).

  tiff_variants.py write FOLDER        writes every variant into FOLDER
  tiff_variants.py pillow FILE         Pillow's reading of FILE as RGB bytes
                                       on standard output (alpha dropped)

Pillow writes the files of its own modes; the rest are written here byte by
byte, each with the one oddity its name says, over the same small picture.
"""
import io
import os
import re
import struct
import subprocess
import sys
import zlib

from PIL import Image, TiffImagePlugin

W, H = 41, 27


def picture():
    """A smooth picture with every channel changing, and an alpha ramp."""
    rgb = bytearray()
    for y in range(H):
        for x in range(W):
            rgb += bytes([(x * 6 + y * 2) % 256, (y * 9 + 20) % 256, (250 - x * 5 - y) % 256])
    image = Image.frombytes("RGB", (W, H), bytes(rgb))
    alpha = Image.frombytes("L", (W, H), bytes((x * 6 + 10) % 256 for y in range(H) for x in range(W)))
    return image, alpha


TYPES = {"B": 1, "A": 2, "H": 3, "I": 4, "R": 5, "U": 7, "h": 8, "f": 11, "d": 12}
PACK = {1: "B", 3: "H", 4: "I", 8: "h", 11: "f", 12: "d"}


def write_tiff(path, entries, blocks, big_endian=False, offsets_tag=273, counts_tag=279,
               counts=None, tables=(), gap=0):
    """A classic TIFF file: header, the blocks, one directory with the
    entries (tag, type letter, values) and their values. The offsets and
    byte counts of the blocks are added unless their tag is None. Tables
    (tag, [bytes, ...]) are written after the blocks, their offsets under
    the tag. Gap bytes of no block's follow each block."""
    e = ">" if big_endian else "<"
    out = bytearray(b"MM" if big_endian else b"II") + struct.pack(e + "HI", 42, 0)
    offsets = []
    for block in blocks:
        offsets.append(len(out))
        out += block + b"\x55" * gap
        if len(out) % 2:
            out += b"\0"
    entries = list(entries)
    for tag, items in tables:
        at = []
        for item in items:
            at.append(len(out))
            out += item
        entries.append((tag, "I", at))
    if offsets_tag:
        entries.append((offsets_tag, "I", offsets))
    if counts_tag:
        entries.append((counts_tag, "I", counts if counts is not None else [len(b) for b in blocks]))
    entries.sort(key=lambda entry: entry[0])
    directory = len(out)
    values_at = directory + 2 + 12 * len(entries) + 4
    ifd = bytearray(struct.pack(e + "H", len(entries)))
    values = bytearray()
    for tag, letter, items in entries:
        kind = TYPES[letter]
        if letter == "R":
            raw = b"".join(struct.pack(e + "II", *v) for v in items)
            count = len(items)
        elif letter in "AU":
            raw = bytes(items)
            count = len(raw)
        else:
            raw = b"".join(struct.pack(e + PACK[kind], v) for v in items)
            count = len(items)
        if len(raw) <= 4:
            field = raw + b"\0" * (4 - len(raw))
        else:
            field = struct.pack(e + "I", values_at + len(values))
            values += raw + (b"\0" if len(raw) % 2 else b"")
        ifd += struct.pack(e + "HHI", tag, kind, count) + field
    ifd += struct.pack(e + "I", 0)
    out[4:8] = struct.pack(e + "I", directory)
    with open(path, "wb") as f:
        f.write(out + ifd + values)


def basic(bits, samples, photometric, compression=1, extra=()):
    return [(256, "I", [W]), (257, "I", [H]), (258, "H", [bits] * samples),
            (259, "H", [compression]), (262, "H", [photometric]), (277, "H", [samples]),
            (284, "H", [1])] + list(extra)


def without(entries, tag):
    return [entry for entry in entries if entry[0] != tag]


def strips(data, row_bytes, rows):
    return [data[i * row_bytes * rows:(i + 1) * row_bytes * rows] for i in range((H + rows - 1) // rows)]


def differenced(data, samples, row_bytes):
    out = bytearray(data)
    for y in range(H):
        for x in range(row_bytes - 1, samples - 1, -1):
            out[y * row_bytes + x] = (data[y * row_bytes + x] - data[y * row_bytes + x - samples]) & 255
    return bytes(out)


def packbits(data):
    out = bytearray()
    for i in range(0, len(data), 128):
        chunk = data[i:i + 128]
        out += bytes([len(chunk) - 1]) + chunk
    return bytes(out)


def packed(values, bits):
    """Rows of values packed most significant bit first."""
    out = bytearray()
    for y in range(H):
        acc = used = 0
        for x in range(W):
            acc = acc << bits | values[y * W + x]
            used += bits
            if used == 8:
                out.append(acc)
                acc = used = 0
        if used:
            out.append(acc << (8 - used))
    return bytes(out)


def ycbcr_blocks(image, h, v):
    """Uncompressed YCbCr data in blocks of h x v luma samples and one Cb, Cr."""
    px = image.load()
    out = bytearray()
    for top in range(0, H, v):
        for left in range(0, W, h):
            lumas, cbs, crs = [], [], []
            for j in range(v):
                for i in range(h):
                    r, g, b = px[min(left + i, W - 1), min(top + j, H - 1)]
                    y = 0.299 * r + 0.587 * g + 0.114 * b
                    lumas.append(round(y))
                    cbs.append((b - y) / 1.772 + 128)
                    crs.append((r - y) / 1.402 + 128)
            clamp = lambda value: max(0, min(255, round(value)))
            out += bytes(clamp(y) for y in lumas)
            out += bytes([clamp(sum(cbs) / len(cbs)), clamp(sum(crs) / len(crs))])
    return bytes(out)


def jpeg_stream(image, subsampling=2):
    data = io.BytesIO()
    image.save(data, "JPEG", quality=95, subsampling=subsampling)
    return data.getvalue()


def jpeg_segments(stream):
    """The marker segments of a baseline JPEG stream before its scan, by
    marker, and the entropy-coded data of its scan."""
    segments = {}
    at = 2
    while True:
        marker = stream[at + 1]
        length = struct.unpack(">H", stream[at + 2:at + 4])[0]
        body = stream[at + 4:at + 2 + length]
        segments.setdefault(marker, []).append(body)
        at += 2 + length
        if marker == 0xDA:
            return segments, stream[at:stream.rindex(b"\xff\xd9")]


def old_jpeg_parts(image, subsampling=2):
    """Old-style JPEG with its tables in tags: the quantisation, DC and AC
    tables of each component (as JPEGQTables, JPEGDCTables, JPEGACTables
    hold them) and the bare scan data of the image."""
    segments, scan = jpeg_segments(jpeg_stream(image, subsampling))
    quant = {}
    for body in segments[0xDB]:
        while body:
            quant[body[0] & 15] = body[1:65]
            body = body[65:]
    huffman = {}
    for body in segments[0xC4]:
        while body:
            size = 17 + sum(body[1:17])
            huffman[body[0]] = body[1:size]
            body = body[size:]
    frame = segments[0xC0][0]
    scan_header = segments[0xDA][0]
    components = frame[5]
    q = [quant[frame[6 + 3 * i + 2]] for i in range(components)]
    dc = [huffman[scan_header[2 + 2 * i] >> 4] for i in range(components)]
    ac = [huffman[0x10 | scan_header[2 + 2 * i] & 15] for i in range(components)]
    return [(519, q), (520, dc), (521, ac)], scan


def write_pillow_modes(folder, image, alpha):
    gray = image.convert("L")
    la = gray.convert("LA")
    la.putalpha(alpha)
    rgba = image.convert("RGBA")
    rgba.putalpha(alpha)
    palette = image.convert("P", palette=Image.ADAPTIVE, colors=200)
    pa = image.convert("P", palette=Image.ADAPTIVE, colors=64).convert("PA")
    pa.putalpha(alpha)
    wide = [v * 257 for v in gray.getdata()]
    modes = {
        "1": image.convert("1"),
        "L": gray,
        "LA": la,
        "P": palette,
        "PA": pa,
        "RGB": image,
        "RGBA": rgba,
        "RGBX": image.convert("RGBX"),
        "CMYK": image.convert("CMYK"),
        "I;16": Image.frombytes("I;16", (W, H), struct.pack("<%dH" % len(wide), *wide)),
        "I;16B": Image.frombytes("I;16B", (W, H), struct.pack(">%dH" % len(wide), *wide)),
        "F": gray.convert("F").point(lambda v: v / 255.0),
        "YCbCr": image.convert("YCbCr"),
    }
    for mode, picture_of_mode in modes.items():
        name = mode.replace(";", "")
        for compression in ("raw", "tiff_deflate", "tiff_adobe_deflate", "tiff_lzw", "packbits",
                            "zstd", "lzma", "webp", "jpeg", "group4", "group3"):
            if compression.startswith("group") and mode != "1":
                continue
            if compression == "webp" and mode not in ("RGB", "RGBA"):
                continue
            if compression == "jpeg" and mode not in ("L", "RGB", "CMYK", "YCbCr"):
                continue
            options = {"compression": compression}
            if compression == "jpeg":
                options["quality"] = 95
            picture_of_mode.save(os.path.join(folder, f"pil-{name}-{compression}.tif"), **options)
    # Pillow's LAB mode, from the L*a*b* samples ImageMagick-like writers store.
    lab = Image.merge("LAB", (gray, Image.new("L", (W, H), 150), Image.new("L", (W, H), 100)))
    lab.save(os.path.join(folder, "pil-LAB-raw.tif"))
    info = TiffImagePlugin.ImageFileDirectory_v2()
    info[274] = 6
    image.save(os.path.join(folder, "pil-orientation.tif"), tiffinfo=info)
    image.save(os.path.join(folder, "pil-pages.tif"), save_all=True,
               append_images=[gray, image.rotate(180)], compression="tiff_deflate")


def write_odd_files(folder, image, alpha):
    rgb = image.tobytes()
    gray = image.convert("L").tobytes()
    mono = packed([1 if v > 120 else 0 for v in gray], 1)
    rgba = image.convert("RGBA")
    rgba.putalpha(alpha)

    def put(name, entries, blocks, **options):
        write_tiff(os.path.join(folder, name), entries, blocks, **options)

    # Strip byte counts and rows per strip as careless writers leave them.
    e = basic(8, 3, 2) + [(278, "H", [8])]
    put("odd-counts-missing.tif", e, strips(rgb, W * 3, 8), counts_tag=None)
    put("odd-counts-too-large.tif", e, strips(rgb, W * 3, 8), counts=[10 ** 8] * 4)
    put("odd-counts-zero.tif", e, strips(rgb, W * 3, 8), counts=[0] * 4)
    put("odd-rows-per-strip-0.tif", basic(8, 3, 2) + [(278, "H", [0])], [rgb])
    put("odd-rows-per-strip-beyond.tif", basic(8, 3, 2) + [(278, "I", [100000])], [rgb])
    put("odd-rows-per-strip-missing.tif", basic(8, 3, 2), [rgb])
    put("odd-deflate-counts-missing.tif", basic(8, 3, 2, 8) + [(278, "H", [8])],
        [zlib.compress(s) for s in strips(rgb, W * 3, 8)], counts_tag=None)
    # A fourth sample of no declared kind, and gray with one.
    put("odd-extra-plain-sample.tif", basic(8, 4, 2, extra=[(338, "H", [0])]), [rgba.tobytes()])
    put("odd-extra-absent.tif", basic(8, 4, 2), [rgba.tobytes()])
    gray_alpha = bytes(v for pair in zip(gray, alpha.tobytes()) for v in pair)
    put("odd-gray-extra-unnamed.tif", basic(8, 2, 1, extra=[(338, "H", [0])]), [gray_alpha])
    # Uncompressed YCbCr, every subsampling and both positionings.
    reference_black_white = (532, "R", [(0, 1), (255, 1), (128, 1), (255, 1), (128, 1), (255, 1)])
    for h, v in ((1, 1), (2, 1), (2, 2), (4, 1), (4, 2), (4, 4)):
        for position in (1, 2):
            put(f"odd-ycbcr-{h}x{v}-position{position}.tif",
                basic(8, 3, 6, extra=[(530, "H", [h, v]), (531, "H", [position]),
                                      reference_black_white]),
                [ycbcr_blocks(image, h, v)])
    put("odd-ycbcr-2x2-mm.tif", basic(8, 3, 6, extra=[(530, "H", [2, 2])]),
        [ycbcr_blocks(image, 2, 2)], big_endian=True)
    # Palettes: 2 and 4 bits, 16-bit indices, SampleFormat on a palette.
    for bits in (1, 2, 4, 8):
        colors = 1 << bits
        indexed = image.convert("P", palette=Image.ADAPTIVE, colors=colors)
        table = (indexed.getpalette() + [0] * 768)[:3 * colors]
        color_map = [table[3 * i + k] * 257 for k in range(3) for i in range(colors)]
        data = packed(list(indexed.tobytes()), bits) if bits < 8 else indexed.tobytes()
        put(f"odd-palette{bits}.tif", basic(bits, 1, 3, extra=[(320, "H", color_map)]), [data])
        if bits == 8:
            put("odd-palette8-sampleformat.tif",
                basic(8, 1, 3, extra=[(320, "H", color_map), (339, "H", [1])]), [data])
            wide_map = [0] * (3 * 65536)
            for i in range(colors):
                for k in range(3):
                    wide_map[k * 65536 + i * 256 + 5] = table[3 * i + k] * 257
            indices = struct.pack("<%dH" % (W * H), *[i * 256 + 5 for i in indexed.tobytes()])
            put("odd-palette16.tif", basic(16, 1, 3, extra=[(320, "H", wide_map)]), [indices])
    # Tiles of sizes that are no multiple of 16, and larger than the image.
    for tw, th in ((17, 13), (8, 8), (64, 64)):
        blocks = []
        for top in range(0, H, th):
            for left in range(0, W, tw):
                tile = bytearray()
                for j in range(th):
                    row = rgb[(top + j) * W * 3 + left * 3:(top + j) * W * 3 + min(left + tw, W) * 3] \
                        if top + j < H else b""
                    tile += row + b"\0" * (tw * 3 - len(row))
                blocks.append(bytes(tile))
        put(f"odd-tiles-{tw}x{th}.tif", basic(8, 3, 2) + [(322, "H", [tw]), (323, "H", [th])],
            blocks, offsets_tag=324, counts_tag=325)
    # Floating-point and wide integer samples, most significant byte first.
    unit = [v / 255 for v in gray]
    put("odd-float32-mm.tif", basic(32, 1, 1, extra=[(339, "H", [3])]),
        [struct.pack(">%df" % len(unit), *unit)], big_endian=True)
    put("odd-float16-mm.tif", basic(16, 1, 1, extra=[(339, "H", [3])]),
        [struct.pack(">%de" % len(unit), *unit)], big_endian=True)
    put("odd-float64-mm.tif", basic(64, 1, 1, extra=[(339, "H", [3])]),
        [struct.pack(">%dd" % len(unit), *unit)], big_endian=True)
    put("odd-rgb-float32-mm.tif", basic(32, 3, 2, extra=[(339, "H", [3, 3, 3])]),
        [struct.pack(">%df" % len(rgb), *[v / 255 for v in rgb])], big_endian=True)
    put("odd-uint32-mm.tif", basic(32, 1, 1),
        [struct.pack(">%dI" % len(gray), *[v * 16843009 for v in gray])], big_endian=True)
    # Tags that only describe: ICC profile, XMP, IPTC, software, orientation,
    # a SubIFD pointer, a rational with a zero denominator.
    xmp = b'<?xpacket begin=""?><x:xmpmeta xmlns:x="adobe:ns:meta/"/><?xpacket end="w"?>'
    put("odd-descriptive-tags.tif",
        basic(8, 3, 2, extra=[(305, "A", b"GIMP 2.10\0"), (274, "H", [8]), (282, "R", [(72, 0)]),
                              (330, "I", [8]), (700, "B", list(xmp)),
                              (33723, "U", list(b"\x1c\x02\x00\x00\x02\x00\x04")),
                              (34675, "U", list(b"\0\0\2\x0cICC profile bytes" * 20))]),
        [rgb])
    # Black and white, and gray, whichever way round, with and without fill
    # order 2; predictor with PackBits.
    put("odd-mono-minisblack.tif", basic(1, 1, 1), [mono])
    put("odd-mono-miniswhite.tif", basic(1, 1, 0), [mono])
    # Fill order 2 reverses the bits of every stored byte, codes included.
    bit_reversed = lambda data: bytes(int(f"{b:08b}"[::-1], 2) for b in data)
    put("odd-mono-fillorder2.tif", basic(1, 1, 1, extra=[(266, "H", [2])]), [bit_reversed(mono)])
    put("odd-mono-fillorder2-packbits.tif", basic(1, 1, 1, 32773, extra=[(266, "H", [2])]),
        [bit_reversed(packbits(mono))])
    put("odd-gray-miniswhite-deflate.tif", basic(8, 1, 0, 8),
        [zlib.compress(bytes(255 - v for v in gray))])
    put("odd-photometric-absent.tif", without(basic(8, 1, 1), 262), [gray])
    put("odd-compression-absent.tif", without(basic(8, 3, 2), 259), [rgb])
    put("odd-deflate-old-code.tif", basic(8, 3, 2, 32946), [zlib.compress(rgb)])
    put("odd-packbits-predictor.tif",
        basic(8, 3, 2, 32773, extra=[(317, "H", [2]), (278, "H", [1])]),
        [packbits(differenced(rgb, 3, W * 3)[y * W * 3:(y + 1) * W * 3]) for y in range(H)])
    # JPEG: YCbCr strips that are complete streams (no JPEGTables), with and
    # without the subsampling tag; old-style JPEG in its two layouts.
    streams = [jpeg_stream(image.crop((0, y, W, min(H, y + 16)))) for y in range(0, H, 16)]
    put("odd-jpeg-no-tables.tif",
        basic(8, 3, 6, 7, extra=[(278, "H", [16]), (530, "H", [2, 2])]), streams)
    put("odd-jpeg-no-subsampling-tag.tif", basic(8, 3, 6, 7, extra=[(278, "H", [16])]), streams)
    whole = jpeg_stream(image)
    put("odd-old-jpeg-interchange.tif",
        basic(8, 3, 6, 6, extra=[(278, "H", [H]), (513, "I", [8]), (514, "I", [len(whole)])]),
        [whole])
    put("odd-old-jpeg-strip.tif", basic(8, 3, 6, 6, extra=[(278, "H", [H])]), [whole])
    # JPEGInterchangeFormatLength as careless writers leave it: zero, past
    # the end (the strip holds the whole stream), and covering the markers
    # only (the strip holds the scan after them).
    header = len(whole) - len(jpeg_segments(whole)[1]) - 2
    for name, length in (("zero", 0), ("beyond", 10 ** 7)):
        put(f"odd-old-jpeg-length-{name}.tif",
            basic(8, 3, 6, 6, extra=[(278, "H", [H]), (513, "I", [8]), (514, "I", [length])]),
            [whole])
    put("odd-old-jpeg-length-short.tif",
        basic(8, 3, 6, 6, extra=[(278, "H", [H]), (514, "I", [header])]), [whole[header:]],
        tables=[(513, [whole[:header]])])
    # Several strips, each a restart interval of one MCU row stored without
    # its marker: the markers under JPEGInterchangeFormat after the image
    # data, or in the first strip.
    ppm = io.BytesIO()
    image.save(ppm, "PPM")
    restarting = subprocess.run(["cjpeg", "-quality", "95", "-sample", "2x2", "-restart", "1"],
                                input=ppm.getvalue(), capture_output=True, check=True).stdout
    markers = len(restarting) - len(jpeg_segments(restarting)[1]) - 2
    intervals = re.split(rb"\xff[\xd0-\xd7]", restarting[markers:-2])
    put("odd-old-jpeg-several-strips.tif",
        basic(8, 3, 6, 6, extra=[(278, "H", [16]), (514, "I", [markers])]), intervals,
        tables=[(513, [restarting[:markers]])], gap=3)
    put("odd-old-jpeg-several-strips-untagged.tif", basic(8, 3, 6, 6, extra=[(278, "H", [16])]),
        [restarting[:markers] + intervals[0]] + intervals[1:-1] + [intervals[-1] + b"\xff\xd9"],
        gap=3)
    # Old-style JPEG with its tables in tags and bare scan data in strips
    # and tiles (each block a scan of its own), color and gray; and one
    # with neither tables nor a stream.
    jpeg_strips = [old_jpeg_parts(image.crop((0, y, W, min(H, y + 16)))) for y in range(0, H, 16)]
    put("odd-old-jpeg-tables.tif",
        basic(8, 3, 6, 6, extra=[(278, "H", [16]), (512, "H", [1]), (530, "H", [2, 2])]),
        [scan for _, scan in jpeg_strips], tables=jpeg_strips[0][0])
    tiles = [old_jpeg_parts(image.crop((x, y, x + 16, y + 16)))
             for y in range(0, H, 16) for x in range(0, W, 16)]
    put("odd-old-jpeg-tables-tiled.tif",
        basic(8, 3, 6, 6, extra=[(322, "H", [16]), (323, "H", [16]), (530, "H", [2, 2])]),
        [scan for _, scan in tiles], offsets_tag=324, counts_tag=325, tables=tiles[0][0])
    # Its reference: the tiles' own JPEG streams decoded and put together
    # (libtiff reads such tiles as one scan running on).
    decoded = Image.new("RGB", (W, H))
    for y in range(0, H, 16):
        for x in range(0, W, 16):
            tile = Image.open(io.BytesIO(jpeg_stream(image.crop((x, y, x + 16, y + 16)))))
            decoded.paste(tile.convert("RGB"), (x, y))
    decoded.save(os.path.join(folder, "odd-old-jpeg-tables-tiled.ppm"))
    gray_strips = [old_jpeg_parts(image.convert("L").crop((0, y, W, min(H, y + 8))))
                   for y in range(0, H, 8)]
    put("odd-old-jpeg-tables-gray.tif", basic(8, 1, 1, 6, extra=[(278, "H", [8])]),
        [scan for _, scan in gray_strips], tables=gray_strips[0][0])
    put("odd-old-jpeg-neither.tif", basic(8, 3, 6, 6, extra=[(278, "H", [16])]),
        [scan for _, scan in jpeg_strips])
    # A Huffman table whose counts claim 4080 values (a table holds 256).
    (quant, dc, ac) = jpeg_strips[0][0]
    put("odd-old-jpeg-tables-overfull.tif", basic(8, 3, 6, 6, extra=[(278, "H", [16])]),
        [scan for _, scan in jpeg_strips],
        tables=[quant, (520, [bytes([255] * 16) + bytes(4080)] + dc[1][1:]), ac])
    # YCbCr in video range: reference black and white 16 to 235 (chroma 240).
    put("odd-ycbcr-video-range.tif",
        basic(8, 3, 6, extra=[(530, "H", [1, 1]), (532, "R", [(16, 1), (235, 1), (128, 1),
                                                             (240, 1), (128, 1), (240, 1)])]),
        [bytes(16 + v * 219 // 255 if i % 3 == 0 else 128 + (v - 128) * 112 // 127
               for i, v in enumerate(ycbcr_blocks(image, 1, 1)))])
    # CMYK as Photoshop stores it in JPEG: marked as Adobe's, ink inverted.
    put("odd-jpeg-cmyk-adobe.tif", basic(8, 4, 5, 7, extra=[(278, "H", [H])]),
        [jpeg_stream(image.convert("CMYK"), 0)])
    # Codecs nobody decodes here.
    for code in (34712, 34925, 50000, 50001, 34661, 34676):
        put(f"odd-compression-{code}.tif", basic(8, 3, 2, code), [rgb])


def pillow_rgb(path):
    image = Image.open(path)
    image.load()
    if image.mode in ("RGBA", "LA", "PA", "RGBa", "La"):
        image = Image.merge("RGB", image.convert("RGBA").split()[:3])
    else:
        image = image.convert("RGB")
    sys.stdout.buffer.write(image.tobytes())


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "write":
        image, alpha = picture()
        image.save(os.path.join(sys.argv[2], "picture.ppm"))
        write_pillow_modes(sys.argv[2], image, alpha)
        write_odd_files(sys.argv[2], image, alpha)
    elif len(sys.argv) == 3 and sys.argv[1] == "pillow":
        pillow_rgb(sys.argv[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
