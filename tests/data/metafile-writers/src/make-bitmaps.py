#!/usr/bin/env python3
"""Writes the corpus's two bitmaps: photo.png, a small photo-like landscape
(smooth sky, a sun, noisy hills), and tile.png, a brick tile for bitmap fills.
Pure Python, the same bytes on every run."""
import math
import struct
import sys
import zlib


def write_png(path, width, height, pixel):
    rows = b"".join(b"\0" + bytes(c for x in range(width) for c in pixel(x, y)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(chunk(b"IEND", b""))


class Noise:
    def __init__(self, seed):
        self.state = seed

    def next(self):  # a 32-bit linear congruential generator, -1..1
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return (self.state >> 8) / float(1 << 23) - 1.0


def clamp(v):
    return max(0, min(255, int(round(v))))


def photo(width=64, height=40):
    noise = Noise(18)
    grain = [[noise.next() for _ in range(width)] for _ in range(height)]

    def pixel(x, y):
        horizon = height * 0.55 + 6.0 * math.sin(x / 6.0)
        if (x - 47) ** 2 + (y - 10) ** 2 < 36:  # the sun
            r, g, b = 255, 226, 120
        elif y < horizon:  # the sky, lighter towards the horizon
            t = y / horizon
            r, g, b = 70 + 120 * t, 120 + 100 * t, 200 + 40 * t
        else:  # hills, darker towards the bottom
            t = (y - horizon) / (height - horizon)
            r, g, b = 60 - 30 * t, 150 - 60 * t, 50 - 20 * t
        n = 28 * grain[y][x]
        return clamp(r + n), clamp(g + n), clamp(b + n)

    return width, height, pixel


def tile(size=16):
    def pixel(x, y):
        mortar = y % 8 == 7 or (x + (4 if (y // 8) % 2 else 0)) % 16 == 15
        return (230, 230, 220) if mortar else (180 + 4 * (x % 4), 60 + 8 * (y % 8), 40)

    return size, size, pixel


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    write_png(folder + "/photo.png", *photo())
    write_png(folder + "/tile.png", *tile())
