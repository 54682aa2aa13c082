#!/usr/bin/env python3
"""Unpacks a WOFF 1.0 font into the TrueType/OpenType file it wraps.

   woff_to_ttf.py IN.woff OUT.ttf

Windows' font loader (and so Qt's on Windows) takes TrueType and OpenType
files only; the IBM Plex faces come from the npm registry as WOFF. A WOFF
file is the same tables, each compressed on its own with zlib: this writes
them back out under a plain sfnt header."""
import struct
import sys
import zlib


def convert(data: bytes) -> bytes:
    signature, flavor, _length, num_tables = struct.unpack(">4sIIH", data[:14])
    if signature != b"wOFF":
        raise ValueError("not a WOFF 1.0 file")
    tables = []
    for i in range(num_tables):
        tag, offset, comp_length, orig_length, checksum = struct.unpack(">4sIIII", data[44 + 20 * i:64 + 20 * i])
        body = data[offset:offset + comp_length]
        if comp_length < orig_length:
            body = zlib.decompress(body)
        if len(body) != orig_length:
            raise ValueError(f"table {tag!r}: {len(body)} bytes, expected {orig_length}")
        tables.append((tag, checksum, body))
    # The sfnt header: the binary-search fields follow from the table count.
    power = 1
    while power * 2 <= num_tables:
        power *= 2
    search_range = power * 16
    out = bytearray(struct.pack(">IHHHH", flavor, num_tables, search_range, power.bit_length() - 1,
                                num_tables * 16 - search_range))
    offset = 12 + 16 * num_tables
    directory = bytearray()
    bodies = bytearray()
    for tag, checksum, body in sorted(tables):
        directory += struct.pack(">4sIII", tag, checksum, offset + len(bodies), len(body))
        bodies += body + b"\0" * (-len(body) % 4)  # tables start on 4-byte boundaries
    return bytes(out + directory + bodies)


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as source:
        converted = convert(source.read())
    with open(sys.argv[2], "wb") as target:
        target.write(converted)
