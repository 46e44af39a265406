#!/usr/bin/env python3
"""Writes each 24-bit top-down BMP that metafile-wine plays as an RGB PNG
beside it (FILE.bmp becomes FILE.png), with no time or text chunks, so that
remaking a reference of unchanged pixels gives the same bytes."""
import struct
import sys
import zlib


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


for path in sys.argv[1:]:
    bmp = open(path, "rb").read()
    offset, = struct.unpack_from("<I", bmp, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", bmp, 18)
    if bits != 24 or height >= 0:
        sys.exit(f"{path}: not a top-down 24-bit BMP")
    height = -height
    stride = (width * 3 + 3) & ~3
    rows = bytearray()
    for y in range(height):
        row = bmp[offset + y * stride: offset + y * stride + width * 3]
        rgb = bytearray(row)
        rgb[0::3], rgb[2::3] = row[2::3], row[0::3]
        rows += b"\0" + rgb
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    open(path[:-4] + ".png", "wb").write(png)
