#!/usr/bin/python3
"""Builds the font files packed into fonts.bin.

    make_fonts.py OUTDIR OPEN_SANS_DIR CJK_COLLECTION LICENCE_OUT LICENCE...

Writes OUTDIR/Vyn-OpenSans-{Light,Regular,Semibold,Bold}.ttf: the four Open Sans weights, each
renamed to a family of its own ("Vyn Open Sans Light", "Vyn Open Sans", "Vyn Open Sans SemiBold",
"Vyn Open Sans Bold") with no typographic or WWS family that would group them again; the
Japanese, simplified Chinese and Korean faces of the CJK collection as
OUTDIR/NotoSansCJK{jp,sc,kr}-DemiLight.otf; OUTDIR/fonts.qrc listing all seven at the resource
root; and the licence texts joined into LICENCE_OUT. Output is the same for the same input: time
stamps in the font headers are kept as they are in the source files.
"""
import os
import sys

from fontTools.ttLib import TTCollection, TTFont

WEIGHTS = [
    # file name, source file, family, subfamily
    ("Vyn-OpenSans-Light.ttf", "OpenSans-Light.ttf", "Vyn Open Sans Light", "Regular"),
    ("Vyn-OpenSans-Regular.ttf", "OpenSans-Regular.ttf", "Vyn Open Sans", "Regular"),
    ("Vyn-OpenSans-Semibold.ttf", "OpenSans-Semibold.ttf", "Vyn Open Sans SemiBold", "Regular"),
    ("Vyn-OpenSans-Bold.ttf", "OpenSans-Bold.ttf", "Vyn Open Sans Bold", "Regular"),
]

# Face in the collection, by its family name.
CJK = [
    ("NotoSansCJKjp-DemiLight.otf", "Noto Sans CJK JP"),
    ("NotoSansCJKsc-DemiLight.otf", "Noto Sans CJK SC"),
    ("NotoSansCJKkr-DemiLight.otf", "Noto Sans CJK KR"),
]

GROUPING_IDS = (16, 17, 21, 22)  # typographic and WWS family / subfamily


def write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    with open(path, "wb") as f:
        f.write(data)


def save(font, path):
    tmp = path + ".tmp"
    font.save(tmp)
    with open(tmp, "rb") as f:
        data = f.read()
    os.remove(tmp)
    write_if_changed(path, data)


def family_of(font):
    name = font["name"]
    rec = name.getName(1, 3, 1, 0x409) or name.getName(1, 1, 0, 0)
    return rec.toUnicode() if rec else ""


def rename(font, family, subfamily):
    name = font["name"]
    postscript = family.replace(" ", "") + "-" + subfamily
    full = family if subfamily == "Regular" else family + " " + subfamily
    name.names = [n for n in name.names if n.nameID not in GROUPING_IDS]
    for n in name.names:
        if n.nameID == 1:
            n.string = family
        elif n.nameID == 2:
            n.string = subfamily
        elif n.nameID == 3:
            n.string = "Vyn:" + postscript
        elif n.nameID == 4:
            n.string = full
        elif n.nameID == 6:
            n.string = postscript
    # Every weight is the regular style of its own family.
    os2 = font["OS/2"]
    os2.fsSelection = (os2.fsSelection & ~0b1100001) | 0b1000000  # clear italic/bold, set REGULAR
    font["head"].macStyle = 0
    got = family_of(font)
    if got != family:
        raise SystemExit("make_fonts.py: renaming gave family %r, wanted %r" % (got, family))


def main(argv):
    if len(argv) < 5:
        raise SystemExit(__doc__)
    out, sans_dir, collection, licence_out = argv[1:5]
    licences = argv[5:]
    os.makedirs(out, exist_ok=True)

    for file_name, source, family, subfamily in WEIGHTS:
        font = TTFont(os.path.join(sans_dir, source), recalcTimestamp=False)
        rename(font, family, subfamily)
        save(font, os.path.join(out, file_name))

    faces = TTCollection(collection, lazy=True, recalcTimestamp=False)
    by_family = {family_of(f): f for f in faces.fonts}
    for file_name, family in CJK:
        if family not in by_family:
            raise SystemExit("make_fonts.py: %s has no face %r" % (collection, family))
        save(by_family[family], os.path.join(out, file_name))

    qrc = ['<!DOCTYPE RCC><RCC version="1.0">', '<qresource prefix="/">']
    for file_name, *_ in WEIGHTS + CJK:
        qrc.append('  <file>%s</file>' % file_name)
    qrc += ["</qresource>", "</RCC>", ""]
    write_if_changed(os.path.join(out, "fonts.qrc"), "\n".join(qrc).encode())

    text = []
    for path in licences:
        with open(path, "rb") as f:
            text.append(f.read().decode("utf-8", "replace"))
    header = ("fonts.bin holds Open Sans (Apache License 2.0), renamed to the Vyn Open Sans "
              "families, and the Japanese, simplified Chinese and Korean faces of Noto Sans CJK "
              "(SIL Open Font License 1.1), taken from Debian's fonts-open-sans and fonts-noto-cjk.\n\n")
    os.makedirs(os.path.dirname(licence_out) or ".", exist_ok=True)
    write_if_changed(licence_out, (header + "\n\n".join(text)).encode())


if __name__ == "__main__":
    main(sys.argv)
