/*
 * Holds the constant table of wipe patterns and looks rows up by pattern code, through a scan, or
 * by image number, through direct indexing. The name lookup builds on the scan and translates at
 * call time, so the table itself stays language-neutral.
 */
#include "SidebarPatternTable.h"

#include <QCoreApplication>

namespace {
// The array reference accepts exactly four characters plus the terminating null, so a code of
// another length does not compile.
constexpr uint32_t Code(const char (&s)[5])
{
    // The first character lands in the top byte: "ltrb" becomes 0x6C747262. Going through uint8_t
    // first stops a negative char from spreading its sign bits over the other bytes.
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}
} // namespace

// Row order matters, since SidebarPatternForImage takes image n from index n - 1.
// QT_TRANSLATE_NOOP merely marks a name for the translation tools and leaves it untranslated here.
const SidebarPatternInfo kSidebarPatterns[kSidebarPatternCount] = {
    // pattern      image symmetry x     y      name
    {Code("ltrb"), 1, false, false, false, QT_TRANSLATE_NOOP("wipe pattern", "Left To Right Bar")},
    {Code("ttbb"), 2, false, false, false, QT_TRANSLATE_NOOP("wipe pattern", "Top To Bottom Bar")},
    {Code("hbnd"), 3, false, true, false, QT_TRANSLATE_NOOP("wipe pattern", "Horizontal Barn Door")},
    {Code("vbnd"), 4, false, false, true, QT_TRANSLATE_NOOP("wipe pattern", "Vertical Barn Door")},
    {Code("cifb"), 5, true, true, true, QT_TRANSLATE_NOOP("wipe pattern", "Corners In Four Box")},
    {Code("reci"), 6, true, true, true, QT_TRANSLATE_NOOP("wipe pattern", "Rectangle Iris")},
    {Code("diai"), 7, true, true, true, QT_TRANSLATE_NOOP("wipe pattern", "Diamond Iris")},
    {Code("ciri"), 8, true, true, true, QT_TRANSLATE_NOOP("wipe pattern", "Circle Iris")},
    {Code("tlbx"), 9, true, false, false, QT_TRANSLATE_NOOP("wipe pattern", "Top Left Box")},
    {Code("blbx"), 10, true, false, false, QT_TRANSLATE_NOOP("wipe pattern", "Bottom Left Box")},
    {Code("brbx"), 11, true, false, false, QT_TRANSLATE_NOOP("wipe pattern", "Bottom Right Box")},
    {Code("trbx"), 12, true, false, false, QT_TRANSLATE_NOOP("wipe pattern", "Top Right Box")},
    {Code("tcbx"), 13, false, true, false, QT_TRANSLATE_NOOP("wipe pattern", "Top Centre Box")},
    {Code("bcbx"), 14, false, true, false, QT_TRANSLATE_NOOP("wipe pattern", "Bottom Centre Box")},
    {Code("lcbx"), 15, false, false, true, QT_TRANSLATE_NOOP("wipe pattern", "Left Centre Box")},
    {Code("rcbx"), 16, false, false, true, QT_TRANSLATE_NOOP("wipe pattern", "Right Centre Box")},
    {Code("tldg"), 17, true, false, false, QT_TRANSLATE_NOOP("wipe pattern", "Top Left Diagonal")},
    {Code("trdg"), 18, true, false, false, QT_TRANSLATE_NOOP("wipe pattern", "Top Right Diagonal")},
};

const SidebarPatternInfo* SidebarPatternFind(uint32_t pattern)
{
    for (const SidebarPatternInfo& row : kSidebarPatterns)
        if (row.pattern == pattern)
            return &row;
    return nullptr;
}

const SidebarPatternInfo* SidebarPatternForImage(int image)
{
    // Images 1 and 18 map to rows 0 and 17; 0 and 19 give null.
    if (image < 1 || image > int(kSidebarPatternCount))
        return nullptr;
    return &kSidebarPatterns[image - 1];
}

QString SidebarPatternName(uint32_t pattern)
{
    const SidebarPatternInfo* row = SidebarPatternFind(pattern);
    // The context must match the one in the table's QT_TRANSLATE_NOOP entries, or the lookup falls
    // back to the untranslated name.
    return row ? QCoreApplication::translate("wipe pattern", row->name) : QString();
}
