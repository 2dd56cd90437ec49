#!/usr/bin/env python3
"""Writes fuzz seeds for the tally, save/recall and manufacturing-test messages, and the
malformed tally and frame-entry messages whose counts or lengths run past their size (the
client parser reports those as corrupt; their names start with "corrupt_").

Run from this folder; the files are committed."""
import os
import struct


def atom(code, body, size=None):
    n = 8 + len(body)
    if size is None:
        size = (n + 3) & ~3
    body = body + bytes(max(0, size - n))
    return struct.pack(">HH4s", size, 0, code.encode()) + body[: size - 8]


def write(side, name, data):
    os.makedirs(side, exist_ok=True)
    with open(os.path.join(side, name), "wb") as f:
        f.write(data)


def records(pairs):
    return b"".join(struct.pack(">HB", i, t) for i, t in pairs)


# Client side (from the switcher).
write("client", "tlsr0.bin", atom("TlSr", struct.pack(">H", 0)))
write("client", "tlsr3.bin", atom("TlSr", struct.pack(">H", 3) + records([(1, 1), (2, 2), (1000, 3)])))
write("client", "tlfc.bin", atom("TlFc", struct.pack(">H", 2) + records([(1, 0), (2, 1)])))
write("client", "mfgr.bin", atom("MfgR", struct.pack(">BB2x", 12, 1)))
# Three records claimed, room for one: 16 bytes.
write("client", "corrupt_tlsr.bin", atom("TlSr", struct.pack(">H", 3) + records([(1, 1)]), size=16))
# A 40-byte name in a 36-byte frame entry.
write("client", "corrupt_mpfe.bin",
      atom("MPfe", struct.pack(">BxHB16sxH", 0, 0, 1, bytes(range(16)), 40) + b"abcd", size=36))
# Two hashes claimed (32 bytes), one present.
write("client", "corrupt_mpfm.bin",
      atom("MPfM", struct.pack(">BBHH", 1, 1, 0, 32) + bytes(range(16)), size=32))

# Server side (to the switcher).
write("server", "srsv.bin", atom("SRsv", struct.pack(">B3x", 0)))
write("server", "srcl.bin", atom("SRcl", struct.pack(">B3x", 0)))
write("server", "mfgt.bin", atom("MfgT", struct.pack(">B3xI", 12, 1)))
