#!/usr/bin/python3
"""Builds the font files packed into fonts.bin, and the setup side's built-in faces.

    make_fonts.py OUTDIR OPEN_SANS_DIR CJK_COLLECTION LICENCE_OUT LICENCE...
    make_fonts.py --setup OUTDIR OPEN_SANS_DIR

Writes OUTDIR/Vyn-OpenSans-{Light,Regular,Semibold,Bold}.ttf: the four Open Sans weights, each
renamed to a family of its own ("Vyn Open Sans Light", "Vyn Open Sans", "Vyn Open Sans SemiBold",
"Vyn Open Sans Bold") with no typographic or WWS family that would group them again; the
Japanese, simplified Chinese and Korean faces of the CJK collection as
OUTDIR/NotoSansCJK{jp,sc,kr}-DemiLight.otf; OUTDIR/fonts.qrc listing all seven at the resource
root; and the licence texts joined into LICENCE_OUT. Output is the same for the same input: time
stamps in the font headers are kept as they are in the source files.

With --setup it writes the setup utility's three faces instead, OUTDIR/Vyn-OpenSans-{Light,
Regular,Semibold}.ttf renamed to "Vyn Open Sans Light", "Vyn Open Sans" and "Vyn Open Sans
Semibold", and OUTDIR/setup_fonts.qrc listing them under the resource prefix /SetupFonts (compiled
into the setup side's GUI library).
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

SETUP_WEIGHTS = [
    ("Vyn-OpenSans-Light.ttf", "OpenSans-Light.ttf", "Vyn Open Sans Light", "Regular"),
    ("Vyn-OpenSans-Regular.ttf", "OpenSans-Regular.ttf", "Vyn Open Sans", "Regular"),
    ("Vyn-OpenSans-Semibold.ttf", "OpenSans-Semibold.ttf", "Vyn Open Sans Semibold", "Regular"),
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


def write_weights(weights, out, sans_dir):
    for file_name, source, family, subfamily in weights:
        font = TTFont(os.path.join(sans_dir, source), recalcTimestamp=False)
        rename(font, family, subfamily)
        save(font, os.path.join(out, file_name))


def write_qrc(path, prefix, file_names):
    qrc = ['<!DOCTYPE RCC><RCC version="1.0">', '<qresource prefix="%s">' % prefix]
    for file_name in file_names:
        qrc.append('  <file>%s</file>' % file_name)
    qrc += ["</qresource>", "</RCC>", ""]
    write_if_changed(path, "\n".join(qrc).encode())


def main_setup(argv):
    if len(argv) != 4:
        raise SystemExit(__doc__)
    out, sans_dir = argv[2:4]
    os.makedirs(out, exist_ok=True)
    write_weights(SETUP_WEIGHTS, out, sans_dir)
    write_qrc(os.path.join(out, "setup_fonts.qrc"), "/SetupFonts", [w[0] for w in SETUP_WEIGHTS])


def main(argv):
    if len(argv) > 1 and argv[1] == "--setup":
        return main_setup(argv)
    if len(argv) < 5:
        raise SystemExit(__doc__)
    out, sans_dir, collection, licence_out = argv[1:5]
    licences = argv[5:]
    os.makedirs(out, exist_ok=True)

    write_weights(WEIGHTS, out, sans_dir)

    faces = TTCollection(collection, lazy=True, recalcTimestamp=False)
    by_family = {family_of(f): f for f in faces.fonts}
    for file_name, family in CJK:
        if family not in by_family:
            raise SystemExit("make_fonts.py: %s has no face %r" % (collection, family))
        save(by_family[family], os.path.join(out, file_name))

    write_qrc(os.path.join(out, "fonts.qrc"), "/", [w[0] for w in WEIGHTS + CJK])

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
