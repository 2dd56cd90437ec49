#include "VideoModes.h"

#include "VynSwitcherAPI.h"

namespace {
} // namespace

const VideoModeRow kVideoModes[30] = {
    {VynFourCC("ntsc"), 720, 486, 4, 3, 0, 30, 30, 1},      {VynFourCC("ntsA"), 720, 486, 16, 9, 0, 30, 30, 1},
    {VynFourCC("pall"), 720, 576, 4, 3, 0, 25, 25, 1},      {VynFourCC("palA"), 720, 576, 16, 9, 0, 25, 25, 1},
    {VynFourCC("72p0"), 1280, 720, 16, 9, 1, 25, 50, 0},    {VynFourCC("72p9"), 1280, 720, 16, 9, 1, 30, 60, 0},
    {VynFourCC("72p6"), 1280, 720, 16, 9, 1, 30, 60, 0},    {VynFourCC("10i0"), 1920, 1080, 16, 9, 1, 25, 25, 1},
    {VynFourCC("10i9"), 1920, 1080, 16, 9, 1, 30, 30, 1},   {VynFourCC("10i6"), 1920, 1080, 16, 9, 1, 30, 30, 1},
    {VynFourCC("10p3"), 1920, 1080, 16, 9, 1, 25, 24, 0},   {VynFourCC("10p4"), 1920, 1080, 16, 9, 1, 25, 24, 0},
    {VynFourCC("10p5"), 1920, 1080, 16, 9, 1, 25, 25, 0},   {VynFourCC("10p7"), 1920, 1080, 16, 9, 1, 30, 30, 0},
    {VynFourCC("10pt"), 1920, 1080, 16, 9, 1, 30, 30, 0},   {VynFourCC("10p0"), 1920, 1080, 16, 9, 1, 25, 50, 0},
    {VynFourCC("10p9"), 1920, 1080, 16, 9, 1, 30, 60, 0},   {VynFourCC("10ps"), 1920, 1080, 16, 9, 1, 30, 60, 0},
    {VynFourCC("4H23"), 3840, 2160, 16, 9, 1, 25, 24, 0},   {VynFourCC("4H24"), 3840, 2160, 16, 9, 1, 25, 24, 0},
    {VynFourCC("4H25"), 3840, 2160, 16, 9, 1, 25, 25, 0},   {VynFourCC("4H29"), 3840, 2160, 16, 9, 1, 30, 30, 0},
    {VynFourCC("4H50"), 3840, 2160, 16, 9, 1, 25, 50, 0},   {VynFourCC("4H59"), 3840, 2160, 16, 9, 1, 30, 60, 0},
    {VynFourCC("8H23"), 7680, 4320, 16, 9, 1, 25, 24, 0},   {VynFourCC("8H24"), 7680, 4320, 16, 9, 1, 25, 24, 0},
    {VynFourCC("8H25"), 7680, 4320, 16, 9, 1, 25, 25, 0},   {VynFourCC("8H29"), 7680, 4320, 16, 9, 1, 30, 30, 0},
    {VynFourCC("8H50"), 7680, 4320, 16, 9, 1, 25, 50, 0},   {VynFourCC("8H59"), 7680, 4320, 16, 9, 1, 30, 60, 0},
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
