#!/usr/bin/env python3
"""Writes fuzz seeds for the upstream keyer messages: one well-formed atom (network order) of
each, written from the message tables. Run from this folder; the files are committed."""
import os
import struct


def atom(code, body, size=None):
    n = 8 + len(body)
    if size is None:
        size = n
    body = body + bytes(size - n)
    return struct.pack(">HH4s", size, 0, code.encode()) + body


def write(side, name, data):
    os.makedirs(side, exist_ok=True)
    with open(os.path.join(side, name), "wb") as f:
        f.write(data)


DVE = struct.pack(">IIiiiBBBxHHBBBBBxHHHHBBHHHHB3x", 500, 500, -1000, 2000, -450, 1, 1, 2, 100, 50, 10, 20, 30,
                  40, 100, 3599, 1000, 500, 360, 25, 1, 100, 200, 300, 400, 25)
KEY_FRAME = struct.pack(">IIiiiHHBBBBBxHHHHBxhhhh", 500, 500, -1000, 2000, 900, 100, 50, 10, 20, 30, 40, 100,
                        3599, 1000, 500, 360, 25, 9000, -9000, -16000, 16000)

# Client side (from the switcher).
write("client", "keon.bin", atom("KeOn", struct.pack(">BBBx", 0, 1, 1)))
write("client", "kebp.bin", atom("KeBP", struct.pack(">BBBBBBHHBxhhhh", 0, 1, 3, 1, 1, 1, 1000, 2, 1, 9000, -9000, -16000, 16000)))
write("client", "kbft.bin", atom("KBfT", struct.pack(">BBBxHH", 0, 1, 2, 1000, 2)))
write("client", "kelm.bin", atom("KeLm", struct.pack(">BBBxHHB3x", 0, 1, 1, 500, 700, 1)))
write("client", "keck.bin", atom("KeCk", struct.pack(">BBHHHHBx", 0, 1, 3599, 500, 250, 100, 1)))
write("client", "kack.bin", atom("KACk", struct.pack(">BBHHHHHhhhhhh", 0, 1, 500, 400, 300, 200, 100, -1000, 1000, 2000, -500, 0, 500)))
write("client", "kacc.bin", atom("KACC", struct.pack(">BBBBhhHHHH", 0, 1, 1, 0, -16000, 9000, 620, 10000, 0, 5000)))
write("client", "kept.bin", atom("KePt", struct.pack(">BBBxHHHHHBx", 0, 1, 17, 10000, 5000, 2000, 5000, 5000, 1)))
write("client", "kedv.bin", atom("KeDV", struct.pack(">BBxx", 0, 1) + DVE))
write("client", "kefs.bin", atom("KeFS", struct.pack(">BBBBBBBB", 0, 1, 1, 1, 4, 2, 0x0D, 5)))
write("client", "kkfp.bin", atom("KKFP", struct.pack(">BBBx", 0, 1, 2) + KEY_FRAME))

# Server side (to the switcher).
write("server", "ckon.bin", atom("CKOn", struct.pack(">BBBx", 0, 1, 1)))
write("server", "dkon.bin", atom("DKOn", struct.pack(">BBBxH2x", 0, 1, 1, 25)))
write("server", "cktp.bin", atom("CKTp", struct.pack(">BBBBB3x", 3, 0, 1, 3, 1)))
write("server", "ckef.bin", atom("CKeF", struct.pack(">BBH", 0, 1, 1000)))
write("server", "ckft.bin", atom("CKfT", struct.pack(">BBBxH2x", 0, 1, 0, 1000)))
write("server", "ckec.bin", atom("CKeC", struct.pack(">BBH", 0, 1, 2)))
write("server", "ckms.bin", atom("CKMs", struct.pack(">BBBBhhhh", 0x1F, 0, 1, 1, 9000, -9000, -16000, 16000)))
write("server", "cklm.bin", atom("CKLm", struct.pack(">BBBBHHB3x", 0x0F, 0, 1, 1, 500, 700, 1)))
write("server", "ckck.bin", atom("CKCk", struct.pack(">BBBxHHHHB3x", 0x1F, 0, 1, 3599, 500, 250, 100, 1)))
write("server", "cack.bin", atom("CACK", struct.pack(">HBBHHHHHhhhhhh2x", 0x7FF, 0, 1, 500, 400, 300, 200, 100, -1000, 1000, 2000, -500, 0, 500)))
write("server", "cacc.bin", atom("CACC", struct.pack(">BBBBBxhhHHHH2x", 0xFF, 0, 1, 1, 0, -16000, 9000, 620, 10000, 0, 5000)))
write("server", "rack.bin", atom("RACK", struct.pack(">BBH", 0, 1, 2)))
write("server", "skcv.bin", atom("SKCV", struct.pack(">BBxxIII", 0, 1, 1, 2, 3)))
write("server", "ckpt.bin", atom("CKPt", struct.pack(">BBBBHHHHHBx", 0x7F, 0, 1, 17, 10000, 5000, 2000, 5000, 5000, 1)))
write("server", "skpv.bin", atom("SKPV", struct.pack(">BBxxIII", 0, 1, 1, 2, 3)))
write("server", "ckdv.bin", atom("CKDV", struct.pack(">IBBxx", 0x3FFFFFF, 0, 1) + DVE))
write("server", "skdv.bin", atom("SKDV", struct.pack(">BBxxIIII", 0, 1, 1, 2, 3, 4)))
write("server", "sfkf.bin", atom("SFKF", struct.pack(">BBBx", 0, 1, 3)))
write("server", "rfkf.bin", atom("RFKF", struct.pack(">BBBx", 0, 1, 1)))
write("server", "ckfp.bin", atom("CKFP", struct.pack(">IBBBx", 0x1FFFFF, 0, 1, 1) + KEY_FRAME))
write("server", "rflk.bin", atom("RFlK", struct.pack(">BBBBBB2x", 2, 0, 1, 0, 4, 2)))
