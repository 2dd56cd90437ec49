#!/usr/bin/env python3
"""Writes small MXF files for the MXF parser tests, good and broken.

One file holds one essence track of a clip (or, with --second-sound, two sound tracks):
header partition with primer and header metadata, a body partition with the essence
(clip-wrapped with an index segment in the footer, or frame-wrapped KLVs), the footer
partition and a Random Index Pack. Prints a JSON manifest: the md5 of every edit unit's
payload, of the whole essence, and the packages' identifiers.
"""
import argparse
import hashlib
import json
import struct
import sys

PREFIX = bytes.fromhex("060e2b34")
PARTITION = bytes.fromhex("060e2b34020501010d010201")  # + 01 kind status 00
PRIMER = bytes.fromhex("060e2b34020501010d01020101050100")
FILL = bytes.fromhex("060e2b34010101020301021001000000")
RIP = bytes.fromhex("060e2b34020501010d01020101110100")
INDEX = bytes.fromhex("060e2b34025301010d01020101100100")
SET = bytes.fromhex("060e2b34025301010d0101010101")

DEF_PICTURE = bytes.fromhex("060e2b34040101010103020201000000")
DEF_SOUND = bytes.fromhex("060e2b34040101010103020202000000")
DEF_TIMECODE = bytes.fromhex("060e2b34040101010103020101000000")
OP_ATOM = bytes.fromhex("060e2b34040101020d01020110030000")
OP_1A = bytes.fromhex("060e2b34040101010d01020101010900")
VC3_CONTAINER = bytes.fromhex("060e2b340401010a0d01030102110200")
WAVE_CONTAINER = bytes.fromhex("060e2b34040101010d01030102060200")
MJPEG_CONTAINER = bytes.fromhex("060e2b34040101010e04030102010000")
MPEG_CONTAINER = bytes.fromhex("060e2b34040101020d01030102046000")
VC3_IDS = {1235: 0x01, 1237: 0x03, 1238: 0x04, 1241: 0x07, 1242: 0x08, 1243: 0x09,
           1250: 0x10, 1251: 0x11, 1252: 0x12, 1253: 0x13}

# Static local tags and their dictionary ULs (bytes 8-14), for the primer.
ITEMS = {
    0x3c0a: "01011502000000", 0x3b03: "06010104020100", 0x3b09: "01020203000000",
    0x1901: "06010104050100", 0x1902: "06010104050200", 0x2701: "06010106010000",
    0x3f07: "01030404000000", 0x3f06: "01030405000000", 0x4401: "01011510000000",
    0x4403: "06010104060500", 0x4701: "06010104020300", 0x4801: "01070101000000",
    0x4804: "01040103000000", 0x4b01: "05300405000000", 0x4b02: "07020103010300",
    0x4803: "06010104020400", 0x0201: "04070100000000", 0x0202: "07020201010300",
    0x1001: "06010104060900", 0x1201: "07020103010400", 0x1101: "06010103010000",
    0x1102: "06010103020000", 0x1501: "07020103010500", 0x1502: "04040101020600",
    0x1503: "04040101050000", 0x3f01: "06010104060b00", 0x3006: "06010103050000",
    0x3001: "04060101000000", 0x3002: "04060102000000", 0x3004: "06010104010200",
    0x320c: "04010301040000", 0x3203: "04010502020000", 0x3202: "04010502010000",
    0x3201: "04010601000000", 0x3d03: "04020301010100", 0x3d07: "04020101040000",
    0x3d01: "04020303040000", 0x3d0a: "04020302010000",
}
DYNAMIC_WIDTH = 0x8001  # StoredWidth under a dynamic tag when --dynamic-tags is given


def ul_of(tag):
    return PREFIX + bytes.fromhex("01010101") + bytes.fromhex(ITEMS[tag]) + b"\0"


def ber(n, size=4):
    if size == 1:
        return bytes([n])
    return bytes([0x80 | (size - 1)]) + n.to_bytes(size - 1, "big")


def klv(key, value, size=4):
    return key + ber(len(value), size) + value


def rational(r):
    return struct.pack(">ii", r[0], r[1])


def batch(uids):
    return struct.pack(">II", len(uids), 16) + b"".join(uids)


class Uids:
    def __init__(self, seed):
        self.seed = seed
        self.n = 0

    def next(self):
        self.n += 1
        return hashlib.md5(("%s/%d" % (self.seed, self.n)).encode()).digest()


def umid(seed):
    return bytes.fromhex("060a2b340101010501010d2013000000") + hashlib.md5(seed.encode()).digest()


def local_set(kind, items, dynamic=None):
    body = b""
    for tag, value in items:
        if dynamic and tag in dynamic:
            tag = dynamic[tag]
        body += struct.pack(">HH", tag, len(value)) + value
    return klv(SET + bytes([kind, 0]), body)


def partition(kind, status, this, previous, footer, header_bytes, index_bytes, index_sid, body_sid, op):
    value = struct.pack(">HHIQQQQQIQI", 1, 3, 1, this, previous, footer, header_bytes, index_bytes,
                        index_sid, 0, body_sid) + op + struct.pack(">II", 0, 16)
    return klv(PARTITION + bytes([0x01, kind, status, 0x00]), value)


def vc3_frame(cid, index, size):
    head = bytes.fromhex("0000028001") + bytes(35) + struct.pack(">I", cid)
    fill = hashlib.sha256(b"frame%d" % index).digest()
    body = (fill * (size // len(fill) + 1))[: size - len(head)]
    return head + body


def mjpeg_frame(index):
    payload = hashlib.sha256(b"jpeg%d" % index).digest() * (3 + index % 5)
    return b"\xff\xd8" + payload + b"\xff\xd9"


def main():
    a = argparse.ArgumentParser()
    a.add_argument("out")
    a.add_argument("--essence", default="vc3", choices=["vc3", "mjpeg", "pcm"])
    a.add_argument("--frames", type=int, default=5)
    a.add_argument("--cid", type=int, default=1237, help="compression id in the frames")
    a.add_argument("--label-cid", type=int, default=None, help="compression id of the coding label")
    a.add_argument("--container", default=None, choices=["vc3", "mjpeg", "mpeg", "wave"])
    a.add_argument("--rate", default="25/1")
    a.add_argument("--width", type=int, default=1920)
    a.add_argument("--height", type=int, default=1080)
    a.add_argument("--layout", type=int, default=0)
    a.add_argument("--frame-size", type=int, default=4096)
    a.add_argument("--bits", type=int, default=24)
    a.add_argument("--channels", type=int, default=1)
    a.add_argument("--sample-rate", type=int, default=48000)
    a.add_argument("--clip", default="clip", help="seed of the material package identifier")
    a.add_argument("--material-tracks", type=int, default=1)
    a.add_argument("--timecode", type=int, default=None, help="start timecode as a frame count")
    a.add_argument("--tc-base", type=int, default=25)
    a.add_argument("--drop", action="store_true")
    a.add_argument("--header", default="closed", choices=["closed", "open"])
    a.add_argument("--footer-metadata", action="store_true", help="repeat the metadata, closed, in the footer")
    a.add_argument("--no-rip", action="store_true")
    a.add_argument("--frame-wrapped", action="store_true")
    a.add_argument("--dynamic-tags", action="store_true")
    a.add_argument("--second-sound", action="store_true")
    a.add_argument("--op1a", action="store_true")
    a.add_argument("--run-in", type=int, default=0)
    a.add_argument("--break", dest="breakage", default=None,
                   choices=["seq-cycle", "desc-cycle", "past-end", "truncate", "item-past-set", "zero-den",
                            "primer-count", "no-preface"])
    o = a.parse_args()

    uids = Uids(o.out + o.clip)
    num, den = (int(x) for x in o.rate.split("/"))
    edit_rate = (num, 0 if o.breakage == "zero-den" else den)
    material_umid = umid(o.clip + "/material")
    file_umid = umid(o.out + "/file")
    picture = o.essence != "pcm"
    block_align = o.channels * o.bits // 8

    # Essence units.
    if o.essence == "vc3":
        units = [vc3_frame(o.cid, i, o.frame_size) for i in range(o.frames)]
    elif o.essence == "mjpeg":
        units = [mjpeg_frame(i) for i in range(o.frames)]
    else:
        per_frame = o.sample_rate * den / num
        samples = [int((i + 1) * per_frame) - int(i * per_frame) for i in range(o.frames)]
        units = [hashlib.sha256(b"pcm%d" % i).digest() * (n * block_align // 32 + 1) for i, n in enumerate(samples)]
        units = [u[: n * block_align] for u, n in zip(units, samples)]
    sounds = 2 if o.second_sound else (0 if picture else 1)

    # Header metadata.
    sets = []
    dynamic = {0x3203: DYNAMIC_WIDTH} if o.dynamic_tags else None
    preface, storage, ecd = uids.next(), uids.next(), uids.next()
    material, source, descriptor = uids.next(), uids.next(), uids.next()
    material_tracks, file_tracks = [], []
    duration = o.frames if picture else sum(len(u) // block_align for u in units)
    track_rate = edit_rate if picture else (o.sample_rate, 1)

    def track(parent_tracks, track_id, number, rate, data_def, length, component):
        t, s = uids.next(), uids.next()
        parent_tracks.append(t)
        components = [component[0]] + ([s] if o.breakage == "seq-cycle" else [])
        sets.append(local_set(0x3b, [(0x3c0a, t), (0x4801, struct.pack(">I", track_id)),
                                     (0x4804, struct.pack(">I", number)), (0x4b01, rational(rate)),
                                     (0x4b02, bytes(8)), (0x4803, s)]))
        sets.append(local_set(0x0f, [(0x3c0a, s), (0x0201, data_def), (0x0202, struct.pack(">q", length)),
                                     (0x1001, batch(components))]))
        sets.append(component[1])

    def source_clip(data_def, length, package, track_id):
        c = uids.next()
        return c, local_set(0x11, [(0x3c0a, c), (0x0201, data_def), (0x0202, struct.pack(">q", length)),
                                   (0x1201, bytes(8)), (0x1101, package), (0x1102, struct.pack(">I", track_id))])

    def timecode(length):
        c = uids.next()
        return c, local_set(0x14, [(0x3c0a, c), (0x0201, DEF_TIMECODE), (0x0202, struct.pack(">q", length)),
                                   (0x1501, struct.pack(">q", o.timecode)), (0x1502, struct.pack(">H", o.tc_base)),
                                   (0x1503, bytes([1 if o.drop else 0]))])

    essence_tracks = []  # (track id, track number, data def)
    if picture:
        essence_tracks.append((2, 0x15010500 if o.essence == "vc3" else 0x15010100, DEF_PICTURE))
    for i in range(sounds):
        essence_tracks.append((2 + len(essence_tracks), 0x16010101 + i, DEF_SOUND))
    if o.timecode is not None:
        track(material_tracks, 1, 0, (o.tc_base, 1) if picture else edit_rate, DEF_TIMECODE, o.frames,
              timecode(o.frames))
        track(file_tracks, 1, 0, (o.tc_base, 1) if picture else edit_rate, DEF_TIMECODE, o.frames, timecode(o.frames))
    for track_id, number, data_def in essence_tracks:
        track(material_tracks, track_id, 0, track_rate, data_def, duration,
              source_clip(data_def, duration, file_umid, track_id))
        track(file_tracks, track_id, number, track_rate, data_def, duration,
              source_clip(data_def, duration, bytes(32), 0))
    # Tracks of the clip whose essence lies in other files.
    for k in range(1, o.material_tracks):
        other = umid(o.clip + "/file%d" % k)
        track(material_tracks, 10 + k, 0, track_rate, DEF_SOUND, duration,
              source_clip(DEF_SOUND, duration, other, 2))

    def picture_descriptor(d, linked):
        if o.label_cid is not None:
            coding = bytes.fromhex("060e2b340401010a0401020271%02x0000" % VC3_IDS.get(o.label_cid, 0x7f))
        elif o.essence == "vc3":
            coding = bytes.fromhex("060e2b340401010a0401020271%02x0000" % VC3_IDS.get(o.cid, 0x7f))
        else:
            coding = bytes.fromhex("060e2b34040101010e04020102010100")
        container = {"vc3": VC3_CONTAINER, "mjpeg": MJPEG_CONTAINER, "mpeg": MPEG_CONTAINER,
                     "wave": WAVE_CONTAINER}[o.container or o.essence]
        stored = o.height // 2 if o.layout in (1, 3, 4) else o.height
        return local_set(0x28, [(0x3c0a, d), (0x3006, struct.pack(">I", linked)), (0x3001, rational(edit_rate)),
                                (0x3002, struct.pack(">q", o.frames)), (0x3004, container),
                                (0x3203, struct.pack(">I", o.width)), (0x3202, struct.pack(">I", stored)),
                                (0x320c, bytes([o.layout])), (0x3201, coding)], dynamic)

    def sound_descriptor(d, linked):
        return local_set(0x48, [(0x3c0a, d), (0x3006, struct.pack(">I", linked)),
                                (0x3001, rational((o.sample_rate, 1))), (0x3002, struct.pack(">q", duration)),
                                (0x3004, WAVE_CONTAINER), (0x3d03, rational((o.sample_rate, 1))),
                                (0x3d07, struct.pack(">I", o.channels)), (0x3d01, struct.pack(">I", o.bits)),
                                (0x3d0a, struct.pack(">H", block_align))])

    if len(essence_tracks) > 1 or o.breakage == "desc-cycle":
        subs = []
        for track_id, _, data_def in essence_tracks:
            d = uids.next()
            subs.append(d)
            sets.append(picture_descriptor(d, track_id) if data_def == DEF_PICTURE else sound_descriptor(d, track_id))
        if o.breakage == "desc-cycle":
            subs = [descriptor] + subs
        sets.append(local_set(0x44, [(0x3c0a, descriptor), (0x3001, rational(edit_rate)), (0x3f01, batch(subs))]))
    elif picture:
        sets.append(picture_descriptor(descriptor, 2))
    else:
        sets.append(sound_descriptor(descriptor, 2))

    packages = [material, source]
    if o.breakage != "no-preface":
        sets.insert(0, local_set(0x2f, [(0x3c0a, preface), (0x3b03, storage),
                                        (0x3b09, OP_1A if o.op1a else OP_ATOM)]))
    sets.insert(1, local_set(0x18, [(0x3c0a, storage), (0x1901, batch(packages)), (0x1902, batch([ecd]))]))
    sets.append(local_set(0x23, [(0x3c0a, ecd), (0x2701, file_umid), (0x3f07, struct.pack(">I", 1)),
                                 (0x3f06, struct.pack(">I", 2))]))
    sets.append(local_set(0x36, [(0x3c0a, material), (0x4401, material_umid), (0x4403, batch(material_tracks))]))
    sets.append(local_set(0x37, [(0x3c0a, source), (0x4401, file_umid), (0x4403, batch(file_tracks)),
                                 (0x4701, descriptor)]))
    if o.breakage == "item-past-set":
        bad = bytearray(sets[-1])
        bad[-18:-16] = b"\x7f\xff"  # the last item claims more than its set holds
        sets[-1] = bytes(bad)

    tags = sorted(ITEMS)
    primer_entries = [struct.pack(">H", t) + ul_of(t) for t in tags]
    if o.dynamic_tags:
        primer_entries.append(struct.pack(">H", DYNAMIC_WIDTH) + ul_of(0x3203))
    count = len(primer_entries) + (1000 if o.breakage == "primer-count" else 0)
    primer = klv(PRIMER, struct.pack(">II", count, 18) + b"".join(primer_entries))
    metadata = primer + klv(FILL, bytes(7)) + b"".join(sets)

    # Essence: clip-wrapped, one KLV per track, or frame-wrapped.
    def element_key(number):
        family = bytes.fromhex("0e040301") if o.essence == "mjpeg" else bytes.fromhex("0d010301")
        return bytes.fromhex("060e2b3401020101") + family + struct.pack(">I", number)

    manifest = {"units": [hashlib.md5(u).hexdigest() for u in units],
                "essence": hashlib.md5(b"".join(units)).hexdigest(),
                "material_umid": material_umid.hex(), "file_umid": file_umid.hex()}
    body = b""
    index_entries = []
    for track_id, number, _ in essence_tracks:
        if o.frame_wrapped:
            for u in units:
                body += klv(element_key(number), u)
        else:
            body += klv(element_key(number), b"".join(units), 9)
    offset = 0
    for u in units:
        index_entries.append(struct.pack(">bbBQ", 0, 0, 0x80, offset))
        offset += len(u)
    if o.breakage == "past-end":
        # The essence KLV claims more bytes than the file holds.
        key_len = 16
        body = body[:key_len] + ber(len(body) * 4, 9) + body[key_len + 9:]

    index_items = [(0x3c0a, uids.next()), (0x3f0b, rational(edit_rate)), (0x3f0c, bytes(8)),
                   (0x3f0d, struct.pack(">q", o.frames)), (0x3f06, struct.pack(">I", 2)),
                   (0x3f07, struct.pack(">I", 1))]
    if o.essence == "vc3" and not o.frame_wrapped:
        index_items.append((0x3f05, struct.pack(">I", o.frame_size)))
    elif o.essence == "mjpeg":
        index_items += [(0x3f05, struct.pack(">I", 0)),
                        (0x3f0a, struct.pack(">II", len(index_entries), 11) + b"".join(index_entries))]
    else:
        index_items.append((0x3f05, struct.pack(">I", block_align)))
    index = b"".join(struct.pack(">HH", t, len(v)) + v for t, v in index_items)
    index = klv(INDEX, index)

    op = OP_1A if o.op1a else OP_ATOM
    header_status = 4 if o.header == "closed" else 3
    header_len = len(partition(2, 0, 0, 0, 0, 0, 0, 0, 0, op))
    body_at = header_len + len(metadata)
    body_pack_len = len(partition(3, 0, 0, 0, 0, 0, 0, 0, 0, op))
    footer_at = body_at + body_pack_len + len(body)
    footer_metadata = metadata if o.footer_metadata else b""
    out = bytes(o.run_in)
    out += partition(2, header_status, 0, 0, footer_at, len(metadata), 0, 0, 0, op) + metadata
    out += partition(3, 4 if o.header == "closed" else 3, body_at, 0, footer_at, 0, 0, 0, 1, op) + body
    out += partition(4, 4, footer_at, body_at, footer_at, len(footer_metadata),
                     len(index), 2, 0, op) + footer_metadata + index
    if not o.no_rip:
        entries = struct.pack(">IQ", 0, 0) + struct.pack(">IQ", 1, body_at) + struct.pack(">IQ", 0, footer_at)
        length = 16 + 4 + len(entries) + 4
        out += RIP + ber(len(entries) + 4) + entries + struct.pack(">I", length)
    if o.breakage == "truncate":
        out = out[: o.run_in + body_at + body_pack_len + 40]
    with open(o.out, "wb") as f:
        f.write(out)
    json.dump(manifest, sys.stdout)


if __name__ == "__main__":
    main()
