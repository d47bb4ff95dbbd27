#!/usr/bin/env python3
"""Draws the program's icons: a white lowercase "t" on a dark-blue rounded square.

Writes resources/icons/A_MAIN-<size>.png (window icon) and, with --ico, the 16 x 16
24-bit folder icon resources/icons/folder.ico (894 bytes, corners transparent) and the
same picture at 48 x 48 as resources/icons/folder-48.png, which the Linux file managers
show for the folder.
Only the standard library is used, so the images can be rebuilt anywhere.
"""
import argparse
import struct
import zlib
from pathlib import Path

BLUE = (0x2B, 0x3F, 0x6C)
WHITE = (0xFF, 0xFF, 0xFF)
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


def render(size, radius):
    """Returns rows of (r, g, b, a) tuples, top row first."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            cover = ink = 0
            for sy in range(SUPER):
                for sx in range(SUPER):
                    x = px + (sx + 0.5) / SUPER
                    y = py + (sy + 0.5) / SUPER
                    if inside_rounded(x, y, size, radius):
                        cover += 1
                        if inside_t(x, y, size):
                            ink += 1
            n = SUPER * SUPER
            if cover == 0:
                row.append((0, 0, 0, 0))
                continue
            k = ink / cover
            rgb = tuple(round(BLUE[i] * (1 - k) + WHITE[i] * k) for i in range(3))
            row.append(rgb + (round(255 * cover / n),))
        rows.append(row)
    return rows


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
    args = parser.parse_args()
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    for size in (int(s) for s in args.sizes.split(",")):
        (out / f"A_MAIN-{size}.png").write_bytes(png(render(size, size * 0.22)))
    if args.ico:
        (out / "folder.ico").write_bytes(ico16(render(16, 3.5)))
        # The folder icon's rounding, scaled: the ICO's 3.5 of 16.
        (out / "folder-48.png").write_bytes(png(render(48, 3.5 * 48 / 16)))


if __name__ == "__main__":
    main()
