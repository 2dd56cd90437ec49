#!/usr/bin/env python3
"""Writes the legacy products' firmware and language packages with the firmware tests' package
writer. The description comes from the tests (built from the product table):

  {"shared": HEX40, "files": [{"name": "data-6311.bin",
     "blocks": [{"device_id": N, "version": N, "hash": N, "target": N, "resource": N,
                 "address": N, "data": "blob file", "compressed": bool}]}]}

Usage: make_legacy_packages.py DESCRIPTION.json OUTDIR
"""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "firmware"))
from make_package import block, build_package, device_header  # noqa: E402


def main():
    description, outdir = sys.argv[1], sys.argv[2]
    with open(description) as f:
        d = json.load(f)
    shared = bytes.fromhex(d["shared"])
    for entry in d["files"]:
        blocks = []
        for b in entry["blocks"]:
            with open(os.path.join(outdir, b["data"]), "rb") as f:
                data = f.read()
            dev = device_header(1, b["device_id"], size=24, version=2, target=b["target"], resource=b["resource"],
                                addr=b["address"])
            blocks.append(block(data, [dev], version=b["version"], hash_=b["hash"], compressed=b.get("compressed", False)))
        with open(os.path.join(outdir, entry["name"]), "wb") as f:
            f.write(build_package(blocks, shared))


if __name__ == "__main__":
    main()
