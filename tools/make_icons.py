#!/usr/bin/env python3
"""Draws the program's icons.

The program's own mark, A_MAIN, is an amber bookmark ribbon carrying a white chain link: it
writes resources/icons/A_MAIN-<size>.png (window icon; --out packaging/icons --sizes
16,32,48,128,256 for the menu) and, with --svg, the same drawing as SVG. The folder icon is
another picture, a white lowercase "t" on a dark-blue rounded square: with --ico, the 16 x 16
24-bit folder icon resources/icons/folder.ico (894 bytes, corners transparent) and the
same picture at 256 x 256 as resources/icons/folder-256.png, which the Linux file managers
show for the folder (large enough for their biggest zoom). With --mime, the icon of the
Internet Shortcut files themselves, packaging/icons/application-x-mswinurl.svg: a page
with a turned corner carrying the mark's chain link.
Only the standard library is used, so the images can be rebuilt anywhere.
"""
import argparse
import struct
import zlib
from pathlib import Path

BLUE = (0x2B, 0x3F, 0x6C)
WHITE = (0xFF, 0xFF, 0xFF)
AMBER = (0xD9, 0x6C, 0x1E)

# The mark, in unit coordinates (0..1): the ribbon, its notch, and two interlocked rings
# (each a stadium: a segment of half-length LINK_HALF with a round end of radii R_IN..R_OUT).
RIBBON = (0.20, 0.04, 0.80, 0.96)  # left, top, right, bottom
NOTCH = 0.20  # depth of the V cut into the ribbon's foot
LINKS = ((0.40, 0.42), (0.60, 0.42))
LINK_HALF, R_IN, R_OUT = 0.07, 0.055, 0.115
SUPER = 8  # supersampling per axis


def inside_rounded(x, y, size, radius):
    cx = min(max(x, radius), size - radius)
    cy = min(max(y, radius), size - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def inside_t(x, y, size):
    # Glyph in unit coordinates (0..1), scaled to the icon.
    u, v = x / size, y / size
    stem = 0.40 <= u <= 0.58 and 0.16 <= v <= 0.70
    bar = 0.26 <= u <= 0.74 and 0.32 <= v <= 0.46
    # Hook: a quarter ring from the stem's foot towards the right.
    cu, cv, r_out, r_in = 0.70, 0.66, 0.30, 0.12
    d2 = (u - cu) ** 2 + (v - cv) ** 2
    hook = u <= cu and v >= cv and r_in ** 2 <= d2 <= r_out ** 2 and u >= 0.40
    tip = cu <= u <= 0.76 and 0.78 <= v <= 0.96
    return stem or bar or hook or tip


def inside_ribbon(u, v):
    left, top, right, bottom = RIBBON
    if not (left <= u <= right and top <= v <= bottom):
        return False
    half = (right - left) / 2
    # The V at the foot: from both bottom corners up to the middle, NOTCH high.
    return v <= bottom - NOTCH * (1 - abs(u - (left + half)) / half)


def inside_links(u, v):
    for cu, cv in LINKS:
        du = max(abs(u - cu) - LINK_HALF, 0.0)
        d2 = du * du + (v - cv) ** 2
        if R_IN ** 2 <= d2 <= R_OUT ** 2:
            return True
    return False


def render_mark(size):
    """The mark: rows of (r, g, b, a) tuples, top row first; transparent around it."""
    return rasterize(size, lambda x, y: inside_ribbon(x / size, y / size),
                     lambda x, y: inside_links(x / size, y / size), AMBER)


def svg_mark():
    left, top, right, bottom = (round(c * 100, 2) for c in RIBBON)
    mid, notch = (left + right) / 2, round(bottom - NOTCH * 100, 2)
    r_mid, stroke = (R_IN + R_OUT) / 2 * 100, (R_OUT - R_IN) * 100
    rings = "".join(
        f'    <rect x="{(cu - LINK_HALF) * 100 - r_mid:g}" y="{cv * 100 - r_mid:g}" '
        f'width="{(2 * LINK_HALF) * 100 + 2 * r_mid:g}" height="{2 * r_mid:g}" '
        f'rx="{r_mid:g}" ry="{r_mid:g}"/>\n' for cu, cv in LINKS)
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<!-- Linkwright\'s mark, drawn by tools/make_icons.py: a bookmark ribbon '
            f'carrying a chain link. -->\n'
            f'<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" '
            f'viewBox="0 0 100 100">\n'
            f'  <path fill="#{"".join(f"{c:02x}" for c in AMBER)}" '
            f'd="M{left:g} {top:g} H{right:g} V{bottom:g} L{mid:g} {notch:g} L{left:g} {bottom:g} Z"/>\n'
            f'  <g fill="none" stroke="#ffffff" stroke-width="{stroke:g}">\n{rings}  </g>\n'
            f'</svg>\n')


def svg_shortcut():
    """The icon of a .URL file: a white page, its corner turned, with the amber chain link."""
    r_mid, stroke = (R_IN + R_OUT) / 2 * 100, (R_OUT - R_IN) * 100
    links = ((0.40, 0.58), (0.60, 0.58))
    rings = "".join(
        f'    <rect x="{(cu - LINK_HALF) * 100 - r_mid:g}" y="{cv * 100 - r_mid:g}" '
        f'width="{(2 * LINK_HALF) * 100 + 2 * r_mid:g}" height="{2 * r_mid:g}" '
        f'rx="{r_mid:g}" ry="{r_mid:g}"/>\n' for cu, cv in links)
    amber = "".join(f"{c:02x}" for c in AMBER)
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<!-- The Internet Shortcut (.URL) file icon, drawn by tools/make_icons.py. -->\n'
            f'<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" '
            f'viewBox="0 0 100 100">\n'
            f'  <path fill="#ffffff" stroke="#7a7a7a" stroke-width="2" '
            f'd="M18 4 H62 L84 26 V96 H18 Z"/>\n'
            f'  <path fill="#d8d8d8" stroke="#7a7a7a" stroke-width="2" d="M62 4 V26 H84 Z"/>\n'
            f'  <g fill="none" stroke="#{amber}" stroke-width="{stroke:g}">\n{rings}  </g>\n'
            f'</svg>\n')


def rasterize(size, inside_shape, inside_ink, back):
    """Rows of (r, g, b, a) tuples, top row first: the shape in the back colour with the ink
    in white, supersampled; transparent outside the shape."""
    rows = []
    n = SUPER * SUPER
    for py in range(size):
        row = []
        for px in range(size):
            cover = ink = 0
            for sy in range(SUPER):
                for sx in range(SUPER):
                    x = px + (sx + 0.5) / SUPER
                    y = py + (sy + 0.5) / SUPER
                    if inside_shape(x, y):
                        cover += 1
                        if inside_ink(x, y):
                            ink += 1
            if cover == 0:
                row.append((0, 0, 0, 0))
                continue
            k = ink / cover
            rgb = tuple(round(back[i] * (1 - k) + WHITE[i] * k) for i in range(3))
            row.append(rgb + (round(255 * cover / n),))
        rows.append(row)
    return rows


def render(size, radius):
    """The folder icon's picture: the "t" on the rounded square."""
    return rasterize(size, lambda x, y: inside_rounded(x, y, size, radius),
                     lambda x, y: inside_t(x, y, size), BLUE)


def png(rows):
    size = len(rows)
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico16(rows):
    """16 x 16, 24 bpp, one image; only the four corner pixels are transparent."""
    size = 16
    corners = {(0, 0), (0, size - 1), (size - 1, 0), (size - 1, size - 1)}
    color = bytearray()
    mask = bytearray()
    for y in reversed(range(size)):  # bottom row first
        bits = 0
        for x in range(size):
            r, g, b, a = rows[y][x]
            if (x, y) in corners:
                color += bytes((0, 0, 0))
                bits |= 0x8000 >> x
            else:
                if a < 255:  # blend the anti-aliased rim onto white
                    k = a / 255
                    r, g, b = (round(c * k + 255 * (1 - k)) for c in (r, g, b))
                color += bytes((b, g, r))
        mask += struct.pack(">H", bits) + b"\x00\x00"  # rows padded to 4 bytes
    image = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 24, 0,
                        len(color) + len(mask), 0, 0, 0, 0) + color + mask
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 1, 24, len(image), 22)
    data = header + entry + image
    assert len(data) == 894, len(data)
    return data


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--out", default=str(Path(__file__).resolve().parent.parent
                                             / "resources" / "icons"))
    parser.add_argument("--ico", action="store_true", help="also write folder.ico")
    parser.add_argument("--sizes", default="16,32")
    parser.add_argument("--svg", action="store_true",
                        help="also write com.corvantis.Linkwright.svg")
    parser.add_argument("--mime", action="store_true",
                        help="also write application-x-mswinurl.svg")
    args = parser.parse_args()
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    for size in (int(s) for s in args.sizes.split(",")):
        (out / f"A_MAIN-{size}.png").write_bytes(png(render_mark(size)))
    if args.svg:
        (out / "com.corvantis.Linkwright.svg").write_text(svg_mark(), encoding="utf-8")
    if args.mime:
        (out / "application-x-mswinurl.svg").write_text(svg_shortcut(), encoding="utf-8")
    if args.ico:
        (out / "folder.ico").write_bytes(ico16(render(16, 3.5)))
        # The folder icon's rounding, scaled: the ICO's 3.5 of 16.
        (out / "folder-256.png").write_bytes(png(render(256, 3.5 * 256 / 16)))


if __name__ == "__main__":
    main()
