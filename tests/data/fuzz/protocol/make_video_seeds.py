#!/usr/bin/env python3
"""Writes fuzz seeds for the input, multiview, clock, mix-effect, transition, downstream key,
fade, media player and Tessara messages.

Each seed is one well-formed atom (network order) written from the message tables; variable
ones include the padding cases. Run from this folder; the files are committed."""
import os
import struct


def atom(code, body, size=None):
    n = 8 + len(body)
    if size is None:
        size = n
    body = body + bytes(size - n)
    return struct.pack(">HH4s", size, 0, code.encode()) + body


def pad(body, to=4):
    return body + bytes((-(8 + len(body))) % to)


def write(side, name, data):
    os.makedirs(side, exist_ok=True)
    with open(os.path.join(side, name), "wb") as f:
        f.write(data)


# Client side (from the switcher).
write("client", "inpr.bin", atom("InPr", struct.pack(">H20s4sBxHHBxH", 1001, b"Camera 1", b"CAM1", 1, 0x3, 0x1, 0, 0x1F)))
write("client", "mvin.bin", atom("MvIn", struct.pack(">BBHBB2x", 0, 9, 1001, 1, 0)))
write("client", "dcpv.bin", atom("DCPV", struct.pack(">BBHHhhB4BBB3x", 0, 1, 50, 100, -16000, 9000, 1, 1, 2, 3, 4, 2, 1)))
write("client", "dstv.bin", atom("DSTV", struct.pack(">B4B3x", 0, 23, 59, 59, 29)))
write("client", "colv.bin", atom("ColV", struct.pack(">BxHHH", 1, 3599, 1000, 500)))
write("client", "prvi.bin", atom("PrvI", struct.pack(">BxHB3x", 0, 2, 1)))
write("client", "trps.bin", atom("TrPs", struct.pack(">BBBxH2x", 0, 1, 12, 4000)))
write("client", "twpp.bin", atom("TWpP", struct.pack(">BBBxHHHHHHBB2x", 0, 25, 17, 100, 3010, 5000, 2000, 5000, 5000, 1, 0)))
write("client", "tdvp.bin", atom("TDvP", struct.pack(">BBBBHHBBHHBBB3x", 0, 25, 30, 34, 1, 2, 1, 0, 100, 900, 1, 0, 1)))
write("client", "tstp.bin", atom("TStP", struct.pack(">BBBxHHBxHHHH2x", 0, 1, 1, 100, 700, 0, 10, 120, 40, 25)))
write("client", "dskp.bin", atom("DskP", struct.pack(">BBBBHHBBhhhh2x", 1, 1, 30, 1, 500, 700, 0, 1, 9000, -9000, -16000, 16000)))
write("client", "dsks.bin", atom("DskS", struct.pack(">BBBBBB2x", 1, 1, 1, 1, 0, 12)))
write("client", "ftbs.bin", atom("FtbS", struct.pack(">BBBB", 0, 0, 1, 10)))
write("client", "mpcs.bin", atom("MPCS", struct.pack(">BB64sH", 0, 1, b"Opener", 120)))
write("client", "mpas.bin", atom("MPAS", struct.pack(">BB16s64s2x", 1, 1, bytes(range(16)), b"Opener audio")))
write("client", "ssbp.bin", atom("SSBP", struct.pack(">BBBxHhhHBxhhhh2x", 0, 3, 1, 1001, -4800, 2700, 500, 1, 100, -100, 200, -200)))
write("client", "ssbd.bin", atom("SSBd", struct.pack(">BBBxHHBBBBHHHHB3x", 0, 1, 2, 100, 50, 10, 20, 30, 40, 3599, 1000, 500, 360, 25)))
# Variable: "MPfe" with names of 0, 1 and 5 bytes; "MPfM" with 0 and 3 hashes.
for n, name in ((0, b""), (1, b"A"), (5, b"Intro")):
    write("client", "mpfe%d.bin" % n,
          atom("MPfe", pad(struct.pack(">BxHB16sxH", 0, 3, 1, bytes(range(16)), len(name)) + name)))
for k in (0, 3):
    hashes = b"".join(bytes([i] * 16) for i in range(k))
    write("client", "mpfm%d.bin" % k, atom("MPfM", pad(struct.pack(">BBHH", 1, 1, 10, len(hashes)) + hashes)))

# Server side (to the switcher).
write("server", "cinl.bin", atom("CInL", struct.pack(">BxH20s4sH2x", 3, 1001, b"Camera one", b"CAM1", 0)))
write("server", "cmvp.bin", atom("CMvP", struct.pack(">BBBB", 1, 0, 5, 0)))
write("server", "dcpc.bin", atom("DCPC", struct.pack(">HBBHHhhB4B3xIB3x", 0x1FF, 0, 1, 50, 100, -16000, -9000, 1, 1, 2, 3, 4, 1000, 1)))
write("server", "ctwp.bin", atom("CTWp", struct.pack(">HBBBxHHHHHHBB", 0x0080, 0, 0, 0, 0, 0, 0, 0, 0, 5000, 0, 0)))
write("server", "ctdv.bin", atom("CTDv", struct.pack(">HBBBBHHBBHHBBBx", 0x0800, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1)))
write("server", "ctst.bin", atom("CTSt", struct.pack(">HBBBxHHBxHHHH", 0x1FF, 0, 1, 1, 100, 700, 0, 10, 120, 40, 25)))
write("server", "cdsm.bin", atom("CDsM", struct.pack(">BBBxhhhh", 0x1E, 0, 1, 9000, -9000, -16000, 16000)))
write("server", "ddsa.bin", atom("DDsA", struct.pack(">BBBx", 1, 0, 1)))
write("server", "mpss.bin", atom("MPSS", struct.pack(">BBBBB3x", 5, 0, 2, 0, 2)))
write("server", "smpc.bin", atom("SMPC", struct.pack(">BB64sH", 3, 0, b"Opener", 120)))
write("server", "csbp.bin", atom("CSBP", struct.pack(">HBBBxHhhHBxhhhh", 0x3C0, 0, 3, 0, 0, 0, 0, 0, 0, 100, -100, 200, -200)))
write("server", "sctr.bin", atom("SCTR", struct.pack(">B3xI", 0, 30)))
write("server", "dcut.bin", atom("DCut", struct.pack(">B3x", 0)))
