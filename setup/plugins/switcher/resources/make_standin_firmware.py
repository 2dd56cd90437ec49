#!/usr/bin/env python3
"""Writes the plug-in's stand-in firmware packages with the firmware package writer: one
data-<product id>.bin per product row, carrying an image for (vendor << 16 | product id) whose
last four bytes are the row's checksum. The packages are digested with the all-zero shared value
the firmware path uses when the settings name none.

Usage: make_standin_firmware.py OUTDIR PACKAGE_WRITER_DIR ID:CHECKSUM...
"""
import os
import struct
import sys

out, writer_dir, rows = sys.argv[1], sys.argv[2], sys.argv[3:]
sys.path.insert(0, writer_dir)
import make_package  # noqa: E402

VENDOR = 0x3A7C
os.makedirs(out, exist_ok=True)
for row in rows:
    product, checksum = (int(x, 16) for x in row.split(":"))
    image = make_package.image_bytes(4096) + struct.pack(">I", checksum)
    header = make_package.device_header(1, (VENDOR << 16) | product)
    pad = make_package.device_header(0, 0x10001, size=24)
    package = make_package.build_package([make_package.block(image, [pad, header], compressed=True)], bytes(20))
    path = os.path.join(out, "data-%x.bin" % product)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(package)
    os.replace(tmp, path)
