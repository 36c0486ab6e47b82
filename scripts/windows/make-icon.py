#!/usr/bin/env python3
"""Draws data/dorsena.svg's shapes into data/dorsena.ico (PNG images of 16, 32,
48 and 256 pixels), for the Windows executable and its shortcuts. Run it again
when the picture changes; it needs nothing beyond Python."""
import struct
import sys
import zlib

# (kind, geometry, fill, stroke, stroke width) in the 64-unit box of the SVG.
SHAPES = [
    ("rect", (4, 8, 56, 48, 6), (0xC0, 0xC0, 0xBF), (0x5A, 0x5A, 0x5A), 2),
    ("circle", (20, 24, 7), (0xE7, 0x99, 0x4A), None, 0),
    ("circle", (44, 24, 7), (0xC0, 0xC0, 0xBF), (0x8A, 0x8A, 0x8A), 1.5),
    ("circle", (20, 42, 7), (0xC0, 0xC0, 0xBF), (0x8A, 0x8A, 0x8A), 1.5),
    ("circle", (44, 42, 7), (0xD1, 0x22, 0x2A), None, 0),
]


def dist_rect(x, y, g):
    """Signed distance to a rounded rectangle (negative inside)."""
    rx, ry, w, h, r = g
    cx, cy = rx + w / 2, ry + h / 2
    qx, qy = abs(x - cx) - (w / 2 - r), abs(y - cy) - (h / 2 - r)
    out = (max(qx, 0) ** 2 + max(qy, 0) ** 2) ** 0.5
    return out + min(max(qx, qy), 0) - r


def dist_circle(x, y, g):
    cx, cy, r = g
    return ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5 - r


def render(size, samples=4):
    px = bytearray()
    scale = 64 / size
    for j in range(size):
        px.append(0)  # PNG filter byte
        for i in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sj in range(samples):
                for si in range(samples):
                    x = (i + (si + 0.5) / samples) * scale
                    y = (j + (sj + 0.5) / samples) * scale
                    col = None
                    for kind, g, fill, stroke, sw in SHAPES:
                        d = (dist_rect if kind == "rect" else dist_circle)(x, y, g)
                        if stroke and abs(d) <= sw / 2:
                            col = stroke
                        elif d < 0:
                            col = fill
                    if col:
                        acc[0] += col[0]
                        acc[1] += col[1]
                        acc[2] += col[2]
                        acc[3] += 1
            n = samples * samples
            a = acc[3]
            if a:
                px += bytes([round(acc[0] / a), round(acc[1] / a), round(acc[2] / a), round(255 * a / n)])
            else:
                px += bytes(4)
    return px


def png(size):
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))

    head = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head)
            + chunk(b"IDAT", zlib.compress(bytes(render(size)), 9)) + chunk(b"IEND", b""))


def main(out):
    sizes = [16, 32, 48, 256]
    images = [png(s) for s in sizes]
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, img in zip(sizes, images):
        data += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    with open(out, "wb") as f:
        f.write(data + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "data/dorsena.ico")
