#!/usr/bin/env python3
"""Packs a file for lzss_gnu.s: python3 lzss_gnu_pack.py INPUT OUTPUT.

The packed form: the unpacked length as a big-endian 32-bit word, then
groups of a flag byte and eight items, the flag's bit 0 telling the first.
A set bit is a literal byte; a clear bit is a copy of two bytes HL LL:
length (H's low nibble) + 3 bytes from distance (H's high nibble and L,
12 bits) + 1 bytes back. The last group may hold fewer than eight items.
"""
import sys

WINDOW = 4096
MIN_COPY, MAX_COPY = 3, 18


def longest_copy(data, at):
    """The (distance, length) of the longest copy for data[at:], or None."""
    best = None
    for start in range(max(0, at - WINDOW), at):
        length = 0
        while (length < MAX_COPY and at + length < len(data)
               and data[start + length] == data[at + length]):
            length += 1  # a copy may run on into the bytes it writes
        if length >= MIN_COPY and (best is None or length > best[1]):
            best = (at - start, length)
    return best


def pack(data):
    out = bytearray(len(data).to_bytes(4, "big"))
    at = 0
    while at < len(data):
        flag_at = len(out)
        out.append(0)
        for bit in range(8):
            if at >= len(data):
                break
            copy = longest_copy(data, at)
            if copy is None:
                out[flag_at] |= 1 << bit
                out.append(data[at])
                at += 1
            else:
                distance, length = copy
                out.append((distance - 1) >> 8 << 4 | (length - MIN_COPY))
                out.append((distance - 1) & 0xFF)
                at += length
    return bytes(out)


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as f:
        packed = pack(f.read())
    with open(sys.argv[2], "wb") as f:
        f.write(packed)
