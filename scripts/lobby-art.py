#!/usr/bin/env python3
# Draws the demo lobby's atlas picture (content/demo-src/ui/lobby.png): cell, panel, title bar and
# button backgrounds for sliced drawing, and five reward icons. Run it again after changing the
# shapes; lobby.atlas.json names the same rectangles (bottom-left origin).
import math
import struct
import sys
import zlib

W, H = 256, 128
px = [[(0, 0, 0, 0)] * W for _ in range(H)]  # rows from the top


def put(x, y, c):
    if 0 <= x < W and 0 <= y < H:
        px[y][x] = c


def rounded(x0, y0, w, h, r, fill, edge, edge_width=3):
    for y in range(y0, y0 + h):
        for x in range(x0, x0 + w):
            dx = max(x0 + r - x - 0.5, 0, x - (x0 + w - r) + 0.5)
            dy = max(y0 + r - y - 0.5, 0, y - (y0 + h - r) + 0.5)
            d = math.hypot(dx, dy)
            if d > r:
                continue
            inner = min(x - x0, x0 + w - 1 - x, y - y0, y0 + h - 1 - y)
            put(x, y, edge if inner < edge_width or d > r - edge_width else fill(x - x0, y - y0))


def flat(c):
    return lambda x, y: c


def vertical(top, bottom, h):
    return lambda x, y: tuple(int(top[i] + (bottom[i] - top[i]) * y / max(h - 1, 1)) for i in range(4))


def disc(cx, cy, r, c, edge):
    for y in range(int(cy - r) - 1, int(cy + r) + 2):
        for x in range(int(cx - r) - 1, int(cx + r) + 2):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if d <= r:
                put(x, y, edge if d > r - 3 else c)


def polygon(points, c):
    ys = [p[1] for p in points]
    for y in range(int(min(ys)), int(max(ys)) + 1):
        xs = []
        for i in range(len(points)):
            (x1, y1), (x2, y2) = points[i], points[(i + 1) % len(points)]
            if (y1 <= y + 0.5 < y2) or (y2 <= y + 0.5 < y1):
                xs.append(x1 + (y + 0.5 - y1) * (x2 - x1) / (y2 - y1))
        xs.sort()
        for a, b in zip(xs[::2], xs[1::2]):
            for x in range(int(round(a)), int(round(b))):
                put(x, y, c)


# Row 1 (top 64 pixels): backgrounds, each 64x64 with a 16-pixel border for slicing.
rounded(0, 0, 64, 64, 14, vertical((70, 86, 128, 255), (46, 58, 92, 255), 64), (150, 170, 220, 255))   # cell
rounded(64, 0, 64, 64, 10, flat((24, 30, 48, 235)), (88, 104, 150, 255), 2)                           # panel
rounded(128, 0, 64, 64, 0, vertical((40, 60, 110, 255), (22, 32, 62, 255), 64), (22, 32, 62, 255), 0)  # title bar
rounded(192, 0, 64, 64, 16, vertical((250, 184, 64, 255), (214, 118, 30, 255), 64), (255, 230, 160, 255))  # button
# Row 2: icons, 48x48 in 64-pixel slots.
disc(32, 96, 22, (250, 204, 52, 255), (190, 140, 20, 255))                       # coin
polygon([(28, 86), (36, 86), (36, 106), (28, 106)], (190, 140, 20, 255))
polygon([(96, 73), (118, 92), (96, 119), (74, 92)], (90, 200, 250, 255))          # gem
polygon([(96, 78), (110, 92), (96, 110), (82, 92)], (190, 240, 255, 255))
rounded(136, 78, 48, 40, 6, flat((150, 92, 44, 255)), (96, 56, 24, 255))         # chest
polygon([(136, 94), (184, 94), (184, 99), (136, 99)], (230, 190, 70, 255))
polygon([(156, 92), (164, 92), (164, 104), (156, 104)], (250, 220, 90, 255))
disc(224, 102, 16, (230, 60, 80, 255), (150, 30, 50, 255))                        # potion
polygon([(218, 74), (230, 74), (230, 88), (218, 88)], (200, 200, 220, 255))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in px)
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0)) +
       chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
out = sys.argv[1] if len(sys.argv) > 1 else "content/demo-src/ui/lobby.png"
with open(out, "wb") as f:
    f.write(png)
