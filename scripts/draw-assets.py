#!/usr/bin/python3
"""Draws Corvala's program icon and splash picture into app/resources/, and
the icon in the sizes of the desktop's icon theme into app/resources/icons/.

    scripts/draw-assets.py

Needs Pillow (Debian python3-pil) and the DejaVu fonts. The pictures are
committed; run this again only to change them.
"""
import os

from PIL import Image, ImageDraw, ImageFilter, ImageFont

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "app", "resources")
FONTS = "/usr/share/fonts/truetype/dejavu"

# The splash window shows what lies behind it wherever the picture has
# exactly this colour.
KEY = (255, 0, 102)

# Little landscapes: sky, hills, sun.
SCENES = [
    ((120, 180, 230), (70, 140, 80), (250, 220, 90)),
    ((250, 170, 110), (150, 90, 60), (255, 240, 200)),
    ((40, 60, 120), (30, 90, 100), (230, 230, 250)),
    ((170, 210, 240), (220, 200, 150), (255, 200, 60)),
    ((200, 120, 170), (90, 60, 110), (255, 230, 120)),
    ((150, 200, 190), (60, 120, 110), (250, 250, 230)),
]


def photo(draw, box, scene):
    """One thumbnail: a landscape in the box (x0, y0, x1, y1)."""
    x0, y0, x1, y1 = box
    sky, hill, sun = scene
    w, h = x1 - x0, y1 - y0
    draw.rectangle(box, fill=sky)
    r = w * 0.12
    cx, cy = x0 + w * 0.72, y0 + h * 0.32
    draw.ellipse((cx - r, cy - r, cx + r, cy + r), fill=sun)
    draw.polygon([(x0, y1), (x0, y0 + h * 0.62), (x0 + w * 0.35, y0 + h * 0.45),
                  (x0 + w * 0.62, y0 + h * 0.66), (x1, y0 + h * 0.55), (x1, y1)], fill=hill)


def sheet(draw, box, cols, rows, caption_lines=True):
    """A contact sheet page: white paper, a title bar, a grid of photos."""
    x0, y0, x1, y1 = box
    draw.rectangle(box, fill=(255, 255, 255))
    w, h = x1 - x0, y1 - y0
    m = w * 0.09
    draw.rectangle((x0 + m, y0 + m, x0 + w * 0.6, y0 + m + h * 0.045), fill=(60, 70, 90))
    top = y0 + m + h * 0.1
    cw = (w - 2 * m) / cols
    ch = (y1 - m - top) / rows
    k = 0
    for r in range(rows):
        for c in range(cols):
            cx0 = x0 + m + c * cw + cw * 0.08
            cy0 = top + r * ch
            cell = (cx0, cy0, cx0 + cw * 0.84, cy0 + ch * 0.68)
            photo(draw, cell, SCENES[k % len(SCENES)])
            if caption_lines:
                ly = cy0 + ch * 0.76
                draw.rectangle((cx0 + cw * 0.1, ly, cx0 + cw * 0.74, ly + ch * 0.07),
                               fill=(150, 150, 160))
            k += 1


def icon(size=256):
    s = 4  # drawn large, then reduced, for smooth edges
    big = Image.new("RGBA", (size * s, size * s), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    n = size * s
    d.rounded_rectangle((n * 0.04, n * 0.04, n * 0.96, n * 0.96), radius=n * 0.18,
                        fill=(34, 74, 120))
    # A page behind, turned a little, and the sheet in front.
    back = Image.new("RGBA", (int(n * 0.56), int(n * 0.72)), (0, 0, 0, 0))
    ImageDraw.Draw(back).rectangle((0, 0, back.width - 1, back.height - 1),
                                   fill=(200, 214, 230))
    back = back.rotate(-10, resample=Image.BICUBIC, expand=True)
    big.alpha_composite(back, (int(n * 0.30), int(n * 0.10)))
    shadow = Image.new("RGBA", big.size, (0, 0, 0, 0))
    ImageDraw.Draw(shadow).rectangle((n * 0.19, n * 0.17, n * 0.75, n * 0.91),
                                     fill=(0, 0, 0, 110))
    big.alpha_composite(shadow.filter(ImageFilter.GaussianBlur(n * 0.02)))
    sheet(d, (n * 0.17, n * 0.14, n * 0.73, n * 0.88), 3, 3, caption_lines=True)
    return big.resize((size, size), Image.LANCZOS)


def splash():
    w, h = 400, 300
    img = Image.new("RGB", (w, h), KEY)
    d = ImageDraw.Draw(img)
    # The card's edge is drawn without smoothing: a blend with the key colour
    # would leave a pink fringe where the window turns transparent.
    card = (10, 30, 390, 290)
    d.rounded_rectangle(card, radius=22, fill=(30, 64, 104))
    inner = Image.new("RGB", (w, h), (0, 0, 0))
    gd = ImageDraw.Draw(inner)
    for y in range(h):
        t = y / h
        gd.line((0, y, w, y), fill=(int(28 + 30 * t), int(60 + 40 * t), int(100 + 50 * t)))
    mask = Image.new("L", (w, h), 0)
    ImageDraw.Draw(mask).rounded_rectangle((12, 32, 388, 288), radius=20, fill=255)
    img.paste(inner, (0, 0), mask)

    # A fan of three contact sheets standing out above the card's top edge.
    # Outside the card their edges are made hard and their shadows dropped,
    # for the same reason as the card's edge.
    layer = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    s = 3
    for angle, (px, py) in ((14, (206, 10)), (-8, (286, 26)), (2, (240, 18))):
        page = Image.new("RGBA", (96 * s, 124 * s), (0, 0, 0, 0))
        sheet(ImageDraw.Draw(page), (0, 0, 96 * s - 1, 124 * s - 1), 3, 4)
        page = page.resize((96, 124), Image.LANCZOS).rotate(angle, resample=Image.BICUBIC,
                                                            expand=True)
        shade = Image.new("RGBA", page.size, (10, 20, 40, 0))
        shade.putalpha(page.getchannel("A").point(lambda a: int(a * 0.45)))
        layer.alpha_composite(shade.filter(ImageFilter.GaussianBlur(3)), (px + 4, py + 5))
        layer.alpha_composite(page, (px, py))
    alpha = layer.getchannel("A")
    hard = alpha.point(lambda a: 255 if a >= 128 else 0)
    img.paste(layer.convert("RGB"), (0, 0), Image.composite(alpha, hard, mask))

    bold = ImageFont.truetype(os.path.join(FONTS, "DejaVuSans-Bold.ttf"), 46)
    plain = ImageFont.truetype(os.path.join(FONTS, "DejaVuSans.ttf"), 14)
    small = ImageFont.truetype(os.path.join(FONTS, "DejaVuSans.ttf"), 11)
    d = ImageDraw.Draw(img)
    d.text((32, 168), "Corvala", font=bold, fill=(255, 255, 255))
    d.text((35, 226), "Contact sheets of your photo folders", font=plain,
           fill=(200, 220, 240))
    d.text((35, 262), "Starting...", font=small, fill=(150, 180, 210))
    return img


def main():
    os.makedirs(OUT, exist_ok=True)
    icon().save(os.path.join(OUT, "corvala.png"))
    splash().save(os.path.join(OUT, "splash.png"))
    icons()


# The menus' sizes, each drawn at its own size rather than scaled down from
# the largest. The 256 pixel icon is corvala.png itself.
ICON_SIZES = (48, 64, 128)


def icons():
    for size in ICON_SIZES:
        folder = os.path.join(OUT, "icons", "%dx%d" % (size, size))
        os.makedirs(folder, exist_ok=True)
        icon(size).save(os.path.join(folder, "corvala.png"))


if __name__ == "__main__":
    main()
