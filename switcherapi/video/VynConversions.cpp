#include "VynConversions.h"

#include "VynSwitcherCodes.h"


bool VynAngleToTenths(double degrees, uint16_t& tenths)
{
    if (!std::isfinite(degrees))
        return false;
    double d = std::fmod(degrees, 360.0);
    if (d < 0)
        d += 360.0;
    int32_t t = RoundDoubleToInt(d * 10.0) % 3600; // 359.99 rounds to 3600, which is 0
    tenths = static_cast<uint16_t>(t);
    return true;
}

namespace {
const uint32_t kBevels[4] = {VynFourCC("none"), VynFourCC("inot"), VynFourCC("inin"), VynFourCC("otot")};
}

bool BorderBevel_TyvToApi(uint8_t protocolNumber, uint32_t& code)
{
    if (protocolNumber > 3)
        return false;
    code = kBevels[protocolNumber];
    return true;
}

bool BorderBevel_ApiToTyv(uint32_t code, uint8_t& protocolNumber)
{
    for (uint8_t i = 0; i < 4; ++i) {
        if (kBevels[i] == code) {
            protocolNumber = i;
            return true;
        }
    }
    return false;
}

void Coord::Aspect(double& w, double& h) const
{
    const VideoModeRow* row = mModeInfo ? mModeInfo() : nullptr;
    if (!row)
        row = &kDefaultMode;
    w = static_cast<double>(row->aspectNumerator);
    h = static_cast<double>(row->aspectDenominator);
}

namespace {
void Put(double* p, double v)
{
    if (p)
        *p = v;
}
} // namespace

void Coord::getMaskLimits(double* hMin, double* hMax, double* vMin, double* vMax) const
{
    double w, h;
    Aspect(w, h);
    Put(hMin, -w);
    Put(hMax, w);
    Put(vMin, -h);
    Put(vMax, h);
}
double Coord::clampMaskH(double x) const
{
    double a, b;
    getMaskLimits(&a, &b, nullptr, nullptr);
    return VynClamp(x, a, b);
}
double Coord::clampMaskV(double x) const
{
    double a, b;
    getMaskLimits(nullptr, nullptr, &a, &b);
    return VynClamp(x, a, b);
}
void Coord::getBorderWidthLimits(double* min, double* max) const
{
    double w, h;
    Aspect(w, h);
    Put(min, 0.0);
    Put(max, w);
}
double Coord::clampBorderWidth(double x) const
{
    double a, b;
    getBorderWidthLimits(&a, &b);
    return VynClamp(x, a, b);
}
void Coord::getDVEMaskLimits(double* hMin, double* hMax, double* vMin, double* vMax) const
{
    double w, h;
    Aspect(w, h);
    Put(hMin, 0.0);
    Put(hMax, 3.25 * w);
    Put(vMin, 0.0);
    Put(vMax, 1.25 * w + 2.0 * h);
}
double Coord::clampDVEMaskH(double x) const
{
    double a, b;
    getDVEMaskLimits(&a, &b, nullptr, nullptr);
    return VynClamp(x, a, b);
}
double Coord::clampDVEMaskV(double x) const
{
    double a, b;
    getDVEMaskLimits(nullptr, nullptr, &a, &b);
    return VynClamp(x, a, b);
}
void Coord::getTessaraBoxCropLimits(double* hMin, double* hMax, double* vMin, double* vMax) const
{
    double w, h;
    Aspect(w, h);
    Put(hMin, 0.0);
    Put(hMax, 2.0 * w);
    Put(vMin, 0.0);
    Put(vMax, 2.0 * h);
}
double Coord::clampTessaraBoxCropH(double x) const
{
    double a, b;
    getTessaraBoxCropLimits(&a, &b, nullptr, nullptr);
    return VynClamp(x, a, b);
}
double Coord::clampTessaraBoxCropV(double x) const
{
    double a, b;
    getTessaraBoxCropLimits(nullptr, nullptr, &a, &b);
    return VynClamp(x, a, b);
}
void Coord::getTessaraBoxPosLimits(double* hMin, double* hMax, double* vMin, double* vMax) const
{
    double w, h;
    Aspect(w, h);
    Put(hMin, -3.0 * w);
    Put(hMax, 3.0 * w);
    Put(vMin, -(2.0 * h + w));
    Put(vMax, 2.0 * h + w);
}
double Coord::clampTessaraBoxPosH(double x) const
{
    double a, b;
    getTessaraBoxPosLimits(&a, &b, nullptr, nullptr);
    return VynClamp(x, a, b);
}
double Coord::clampTessaraBoxPosV(double x) const
{
    double a, b;
    getTessaraBoxPosLimits(nullptr, nullptr, &a, &b);
    return VynClamp(x, a, b);
}
