#include "SidebarPatternTable.h"

namespace {
constexpr uint32_t Code(const char (&s)[5])
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}
} // namespace

const SidebarPatternInfo kSidebarPatterns[kSidebarPatternCount] = {
    // pattern      image symmetry x     y
    {Code("ltrb"), 1, false, false, false},
    {Code("ttbb"), 2, false, false, false},
    {Code("hbnd"), 3, false, true, false},
    {Code("vbnd"), 4, false, false, true},
    {Code("cifb"), 5, true, true, true},
    {Code("reci"), 6, true, true, true},
    {Code("diai"), 7, true, true, true},
    {Code("ciri"), 8, true, true, true},
    {Code("tlbx"), 9, true, false, false},
    {Code("blbx"), 10, true, false, false},
    {Code("brbx"), 11, true, false, false},
    {Code("trbx"), 12, true, false, false},
    {Code("tcbx"), 13, false, true, false},
    {Code("bcbx"), 14, false, true, false},
    {Code("lcbx"), 15, false, false, true},
    {Code("rcbx"), 16, false, false, true},
    {Code("tldg"), 17, true, false, false},
    {Code("trdg"), 18, true, false, false},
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
    if (image < 1 || image > int(kSidebarPatternCount))
        return nullptr;
    return &kSidebarPatterns[image - 1];
}
