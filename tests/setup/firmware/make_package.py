#!/usr/bin/env python3
"""Writes firmware packages for the tests: good ones and one of each broken kind.

Package: 32-byte SHA-256 of (shared value + everything after byte 32), then resource blocks.
Block: magic 0xBDBD, 2 unused, version, block length, header length, compressed, format flags,
uncompressed length, hash (24 bytes), device headers (16..24 bytes each), data. Big-endian.

Usage: make_package.py OUTDIR --shared HEX40 [--vendor 0x3A7C] [--product 0x12AB] [--size N]
Writes OUTDIR/<kind>.pkg for every kind below and OUTDIR/image.bin (the image they carry).
Other tests import build_package() to write their own.
"""
import argparse
import hashlib
import os
import struct
import zlib


def device_header(type_, device_id, size=16, version=1, target_sub_id=-1, hw=0xFFFF, target=0, resource=0, addr=0):
    h = struct.pack(">HHIBBHI", version, size, addr, target, resource, type_, device_id)
    if size >= 20:
        h += struct.pack(">i", target_sub_id)
    if size >= 22:
        h += struct.pack(">H", hw)
    return h.ljust(size, b"\0")


def block(data, devices, version=7, compressed=False, flags=0, hash_=0x1234ABCD, magic=0xBDBD,
          uncompressed=None, header_length=None, block_length=None):
    payload = zlib.compress(data) if compressed else data
    dev = b"".join(devices)
    hl = 24 + len(dev) if header_length is None else header_length
    bl = hl + len(payload) if block_length is None else block_length
    ul = len(data) if uncompressed is None else uncompressed
    head = struct.pack(">HHIIHBBII", magic, 0, version, bl, hl, 1 if compressed else 0, flags, ul, hash_)
    return head + dev + payload


def build_package(blocks, shared, digest_ok=True):
    body = b"".join(blocks)
    digest = hashlib.sha256(shared + body).digest()
    if not digest_ok:
        digest = bytes([digest[0] ^ 1]) + digest[1:]
    return digest + body


def image_bytes(size):
    out = bytearray()
    x = 12345
    while len(out) < size:
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out += struct.pack(">I", x)[:1] * (1 + (x >> 28) % 3)
    return bytes(out[:size])


def kinds(shared, vendor, product, size):
    image = image_bytes(size)
    did = (vendor << 16) | product
    usb = lambda **kw: device_header(1, did, **kw)
    pad = lambda: device_header(0, 0x10001, size=24)  # a second device header: header length >= 48
    k = {}
    k["good_stored"] = build_package([block(image, [pad(), usb()])], shared)
    k["good_zlib"] = build_package([block(b"other", [device_header(1, did + 1), pad()]),
                                    block(image, [usb(size=24, version=2, target_sub_id=5, hw=0x0203), pad()],
                                          compressed=True, flags=0b0110)], shared)
    k["short"] = build_package([block(image[:9], [pad(), usb()])], shared)[:72]
    k["bad_digest"] = build_package([block(image, [pad(), usb()])], shared, digest_ok=False)
    k["bad_magic"] = build_package([block(image, [pad(), usb()], magic=0xBDBC)], shared)
    k["bad_compressed_flag"] = build_package([block(image, [pad(), usb()])[:14] + b"\x02" +
                                              block(image, [pad(), usb()])[15:]], shared)
    k["bad_header_length"] = build_package([block(image, [pad(), usb()], header_length=40)], shared)
    k["block_past_end"] = build_package([block(image, [pad(), usb()], block_length=24 + 40 + len(image) + 1)], shared)
    k["trailing_bytes"] = build_package([block(image, [pad(), usb()]), b"\x00" * 10], shared)
    k["stored_length_over_data"] = build_package([block(image, [pad(), usb()], uncompressed=len(image) + 100)], shared)
    k["bad_device_size"] = build_package([block(image, [pad(), usb()])[:24] + device_header(0, 1, size=24)[:2] +
                                          b"\x00\x1a" + device_header(0, 1, size=24)[4:] +
                                          block(image, [pad(), usb()])[48:]], shared)
    k["bad_device_type"] = build_package([block(image, [pad(), device_header(3, did)])], shared)
    k["inflate_mismatch"] = build_package([block(image, [pad(), usb()], compressed=True,
                                                 uncompressed=len(image) + 1)], shared)
    return image, k


def main():
    p = argparse.ArgumentParser()
    p.add_argument("outdir")
    p.add_argument("--shared", required=True)
    p.add_argument("--vendor", type=lambda s: int(s, 0), default=0x3A7C)
    p.add_argument("--product", type=lambda s: int(s, 0), default=0x12AB)
    p.add_argument("--size", type=int, default=70000)
    a = p.parse_args()
    shared = bytes.fromhex(a.shared)
    assert len(shared) == 20
    os.makedirs(a.outdir, exist_ok=True)
    image, k = kinds(shared, a.vendor, a.product, a.size)
    with open(os.path.join(a.outdir, "image.bin"), "wb") as f:
        f.write(image)
    for name, data in k.items():
        with open(os.path.join(a.outdir, name + ".pkg"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
