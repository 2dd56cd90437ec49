// Geometry limits from the current video mode's aspect ratio, border bevel codes, and the
// rounding every setter uses before a double goes into a protocol integer.
#pragma once

#include "VideoModes.h"
#include "VynRounding.h"

#include <cmath>
#include <cstdint>
#include <functional>

inline bool VynIsNaN(double x) { return std::isnan(x); }
// Clamps in floating point (NaN passes through: check it first).
inline double VynClamp(double x, double lo, double hi) { return x < lo ? lo : (x > hi ? hi : x); }
// A 0.0-1.0 fraction as an integer of the given scale (10000, 1000 ...): clamped, then rounded.
inline int32_t VynScaleFraction(double x, double scale) { return RoundDoubleToInt(VynClamp(x, 0.0, 1.0) * scale); }
// An angle in degrees normalised to [0, 360) and scaled to tenths: always 0-3599. False for NaN
// and infinities.
bool VynAngleToTenths(double degrees, uint16_t& tenths);

// 0 "none", 1 "inot", 2 "inin", 3 "otot".
bool BorderBevel_TyvToApi(uint8_t protocolNumber, uint32_t& code);
bool BorderBevel_ApiToTyv(uint32_t code, uint8_t& protocolNumber);

// Geometry limits, computed at each call from the current video mode (w:h its aspect ratio).
class Coord {
public:
    // modeInfo gives the current video-mode row; null or an empty function gives the default row.
    explicit Coord(std::function<const VideoModeRow*()> modeInfo) : mModeInfo(std::move(modeInfo)) {}

    void getMaskLimits(double* hMin, double* hMax, double* vMin, double* vMax) const;
    double clampMaskH(double x) const;
    double clampMaskV(double x) const;
    void getBorderWidthLimits(double* min, double* max) const;
    double clampBorderWidth(double x) const;
    void getDVEMaskLimits(double* hMin, double* hMax, double* vMin, double* vMax) const;
    double clampDVEMaskH(double x) const;
    double clampDVEMaskV(double x) const;
    void getTessaraBoxCropLimits(double* hMin, double* hMax, double* vMin, double* vMax) const;
    double clampTessaraBoxCropH(double x) const;
    double clampTessaraBoxCropV(double x) const;
    void getTessaraBoxPosLimits(double* hMin, double* hMax, double* vMin, double* vMax) const;
    double clampTessaraBoxPosH(double x) const;
    double clampTessaraBoxPosV(double x) const;

private:
    void Aspect(double& w, double& h) const;
    std::function<const VideoModeRow*()> mModeInfo;
};
