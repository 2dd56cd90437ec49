#include "VideoModes.h"

#include "VynSwitcherAPI.h"

namespace {
constexpr uint32_t C(const char (&s)[5]) { return VynFourCC(s); }
} // namespace

const VideoModeRow kVideoModes[30] = {
    {C("ntsc"), 720, 486, 4, 3, 0, 30, 30, 1},      {C("ntsA"), 720, 486, 16, 9, 0, 30, 30, 1},
    {C("pall"), 720, 576, 4, 3, 0, 25, 25, 1},      {C("palA"), 720, 576, 16, 9, 0, 25, 25, 1},
    {C("72p0"), 1280, 720, 16, 9, 1, 25, 50, 0},    {C("72p9"), 1280, 720, 16, 9, 1, 30, 60, 0},
    {C("72p6"), 1280, 720, 16, 9, 1, 30, 60, 0},    {C("10i0"), 1920, 1080, 16, 9, 1, 25, 25, 1},
    {C("10i9"), 1920, 1080, 16, 9, 1, 30, 30, 1},   {C("10i6"), 1920, 1080, 16, 9, 1, 30, 30, 1},
    {C("10p3"), 1920, 1080, 16, 9, 1, 25, 24, 0},   {C("10p4"), 1920, 1080, 16, 9, 1, 25, 24, 0},
    {C("10p5"), 1920, 1080, 16, 9, 1, 25, 25, 0},   {C("10p7"), 1920, 1080, 16, 9, 1, 30, 30, 0},
    {C("10pt"), 1920, 1080, 16, 9, 1, 30, 30, 0},   {C("10p0"), 1920, 1080, 16, 9, 1, 25, 50, 0},
    {C("10p9"), 1920, 1080, 16, 9, 1, 30, 60, 0},   {C("10ps"), 1920, 1080, 16, 9, 1, 30, 60, 0},
    {C("4H23"), 3840, 2160, 16, 9, 1, 25, 24, 0},   {C("4H24"), 3840, 2160, 16, 9, 1, 25, 24, 0},
    {C("4H25"), 3840, 2160, 16, 9, 1, 25, 25, 0},   {C("4H29"), 3840, 2160, 16, 9, 1, 30, 30, 0},
    {C("4H50"), 3840, 2160, 16, 9, 1, 25, 50, 0},   {C("4H59"), 3840, 2160, 16, 9, 1, 30, 60, 0},
    {C("8H23"), 7680, 4320, 16, 9, 1, 25, 24, 0},   {C("8H24"), 7680, 4320, 16, 9, 1, 25, 24, 0},
    {C("8H25"), 7680, 4320, 16, 9, 1, 25, 25, 0},   {C("8H29"), 7680, 4320, 16, 9, 1, 30, 30, 0},
    {C("8H50"), 7680, 4320, 16, 9, 1, 25, 50, 0},   {C("8H59"), 7680, 4320, 16, 9, 1, 30, 60, 0},
};

const uint32_t kVideoModeCount = 30;

const VideoModeRow kDefaultMode = {0, 1920, 1080, 16, 9, 1, 25, 25, 0};

const VideoModeRow* VideoMode(uint32_t mode)
{
    for (const VideoModeRow& row : kVideoModes)
        if (row.mode == mode)
            return &row;
    return &kDefaultMode;
}

bool VideoMode(IVynSwitcher* switcher, const VideoModeRow*& out)
{
    if (!switcher)
        return false;
    uint32_t mode = 0;
    if (switcher->GetVideoMode(&mode) < 0)
        return false;
    out = VideoMode(mode);
    return true;
}
