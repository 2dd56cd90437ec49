#!/usr/bin/env python3
"""Writes fuzz seeds for the variable audio, macro, transfer and camera control messages.

Each seed is one well-formed atom (network order) with its counts filled in, including the
padding cases. Run from this folder; the files are committed."""
import os
import struct


def atom(code, body, size=None):
    n = 8 + len(body)
    if size is None:
        size = n
    body = body + bytes(size - n)
    return struct.pack(">HH4s", size, 0, code.encode()) + body


def pad(body, to):
    """Pads a body so that the whole atom (8-byte header included) is a multiple of `to`."""
    return body + bytes((-(8 + len(body))) % to)


def write(side, name, data):
    os.makedirs(side, exist_ok=True)
    with open(os.path.join(side, name), "wb") as f:
        f.write(data)


# "AMLv": N = 3 ids (odd, padded), M = 3 level records.
levels = struct.pack(">HH", 3, 3) + struct.pack(">8I", *range(1, 9))
levels += struct.pack(">3H", 1, 2, 1301) + bytes(2)
levels += b"".join(struct.pack(">4I", i, i + 1, i + 2, i + 3) for i in range(3))
write("client", "amlv.bin", atom("AMLv", levels))
# "AMTl": 3 unaligned records of 3 bytes.
write("client", "amtl.bin", atom("AMTl", pad(struct.pack(">H", 3) + b"".join(
    struct.pack(">HB", i, i & 1) for i in (1, 2, 1301)), 4)))
# "_FEC": 2 frequency limits.
write("client", "fec.bin", atom("_FEC", struct.pack(">HH", 2, 0) + b"".join(
    struct.pack(">B3xII", r, lo, hi) for r, lo, hi in ((1, 30, 395), (2, 100, 1480)))))
# "FMTl": 2 records of 11 bytes.
write("client", "fmtl.bin", atom("FMTl", pad(struct.pack(">H6x", 2) + b"".join(
    struct.pack(">qHB", s, i, 1) for s, i in ((-256, 1), (-255, 2))), 4)))
# "MPrp": name and description.
write("client", "mprp.bin", atom("MPrp", pad(struct.pack(">HBBHH", 0, 1, 0, 5, 4) + b"Intro" + b"Open", 4)))
# "FTDa": 5 data bytes, both directions.
ftda = atom("FTDa", pad(struct.pack(">HH", 0x1234, 5) + bytes([1, 2, 3, 4, 5]), 4))
write("client", "ftda.bin", ftda)
write("server", "ftda.bin", ftda)
# "CCdP": one element in every array.
ccdp = struct.pack(">BBBBHHHHB3x", 1, 0, 2, 128, 1, 1, 1, 1, 1)
ccdp += bytes([7, 0]) + struct.pack(">h", 2048) + struct.pack(">i", -5) + struct.pack(">q", 1 << 40)
write("client", "ccdp.bin", atom("CCdP", pad(ccdp, 8)))
# "CCmd": a 16-bit fixed-point pair.
ccmd = struct.pack(">BBBBBxHHHH2x", 1, 0, 2, 0, 128, 0, 2, 0, 0) + struct.pack(">hh", 2048, -2048)
write("server", "ccmd.bin", atom("CCmd", pad(ccmd, 8)))
# "MSRc" and "CMPr".
write("server", "msrc.bin", atom("MSRc", pad(struct.pack(">HHH", 3, 3, 0) + b"Cut", 4)))
write("server", "cmpr.bin", atom("CMPr", pad(struct.pack(">BxHHH", 2, 1, 0, 6) + b"A note", 4)))
