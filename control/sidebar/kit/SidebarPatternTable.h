// The eighteen wipe and key patterns with their names and the controls each one uses. Shared by
// the transitions palette's wipe page and the upstream key palette's pattern page, which lay the
// buttons out in their own orders but draw button images by the same numbers and name each
// button's pattern in its tooltip.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

struct SidebarPatternInfo {
    uint32_t pattern; // four-character pattern code (VynSwitcherPatternStyle)
    int image;        // n of the button images Sidebar_Transition_<n>_<state>.png, 1..18
    bool symmetry;    // the symmetry control applies
    bool x;           // the horizontal position applies
    bool y;           // the vertical position applies
    const char* name; // untranslated name, context "wipe pattern"
};

constexpr size_t kSidebarPatternCount = 18;

// In image-number order: row i has image i + 1.
extern const SidebarPatternInfo kSidebarPatterns[kSidebarPatternCount];

// The row of a pattern code, or null for a code that is not one of the eighteen.
const SidebarPatternInfo* SidebarPatternFind(uint32_t pattern);
// The row of an image number 1..18, or null.
const SidebarPatternInfo* SidebarPatternForImage(int image);
// The translated name of a pattern, shown as its button's tooltip; empty for an unknown code.
QString SidebarPatternName(uint32_t pattern);
