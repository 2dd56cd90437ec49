/*
 * Programs images and accesses single registers through a reference-counted USB instance. Both
 * programming methods follow one pattern: check the arguments, start the update, write in pieces
 * while ok holds, then run the closing steps whatever happened. The result is true only if the
 * writing and the closing both succeeded.
 */
#include "Userland.h"

#include <algorithm>

namespace Vyn {
namespace IxorUSBImpl {

Userland::Userland(USB::AbstractUSBDevice* instance)
    : mInstance(instance)
{
    if (mInstance)
        mInstance->AddRef();
}

Userland::~Userland()
{
    if (mInstance)
        mInstance->Release();
}

bool Userland::getProductId(uint16_t& id) { return mInstance && mInstance->GetProductId(&id); }

bool Userland::readRegister8(uint16_t reg, uint8_t& value, uint8_t fallback)
{
    uint8_t v = 0;
    // On failure the caller still gets a defined value, the fallback, along with false.
    if (!mInstance || !mInstance->ReadRegister8(reg, &v)) {
        value = fallback;
        return false;
    }
    value = v;
    return true;
}

bool Userland::writeRegister8(uint16_t reg, uint8_t value, uint8_t* cache)
{
    // A cache that already holds the value saves the USB write. It is updated only after a
    // successful write, so a failed one is tried again next time.
    if (cache && *cache == value)
        return true;
    if (!mInstance || !mInstance->WriteRegister8(reg, value))
        return false;
    if (cache)
        *cache = value;
    return true;
}

bool Userland::prepareForProgram(bool& mustReconnect)
{
    mustReconnect = false;
    return true;
}

bool Userland::program(Vovuvazar::ProgramType type, uint8_t target, uint32_t address, const uint8_t* data,
                       uint32_t length, ProgressFunction progress, void* user)
{
    if (!mInstance)
        return false;
    bool ok = false;
    switch (type) {
    case Vovuvazar::kProgramFpgaConfig:
    case Vovuvazar::kProgramEeprom:
    case Vovuvazar::kProgramUix:
    case Vovuvazar::kProgramFonts:
    case Vovuvazar::kProgramTranslations:
        ok = true;
        break;
    default:
        break;
    }
    // A null data pointer is accepted only for an empty image. The target is selected before the
    // update begins.
    if (ok && (length == 0 || data))
        ok = mInstance->SetEepromTarget(target);
    else
        ok = false;
    if (ok) {
        if (progress)
            progress(user, -1.0f);
        ok = mInstance->BeginFPGAFirmwareUpdate(address, length);
        for (uint32_t done = 0; ok && done < length;) {
            // With length 150000 the segments are 65536, 65536 and 18928 bytes, and progress
            // reports about 0.44, 0.87 and 1.
            const uint32_t n = std::min(kSegmentSize, length - done);
            ok = mInstance->WriteFPGAFirmwareSegment(data + done, n);
            done += n;
            if (ok && progress)
                progress(user, float(double(done) / length));
        }
    }
    const bool ended = mInstance->EndFPGAFirmwareUpdate(false);
    return ok && ended;
}

AtmelUserland::AtmelUserland(Atmel::AtmelInstance* instance)
    : Userland(instance)
    , mAtmel(instance)
{
}

bool AtmelUserland::programJTAG(uint32_t address, const uint8_t* data, uint32_t length, ProgressFunction progress,
                                void* user)
{
    if (!mAtmel)
        return false;
    // Checked before the chip is touched, so a bad address or missing data erases nothing.
    bool ok = address == 0 && (length == 0 || data);
    if (ok) {
        if (progress)
            progress(user, -1.0f);
        // Each step runs only if the one before succeeded; the erase needs a halted controller.
        ok = mAtmel->JTAGBegin(0) && mAtmel->JTAGAVRHalt(true) && mAtmel->JTAGAVRChipErase();
    }
    if (ok) {
        Atmel::FlashControllerJTAG flash(mAtmel);
        const uint32_t page = flash.GetPageSize();
        ok = flash.EraseRegionSequence(0, length);
        for (uint32_t done = 0; ok && done < length;) {
            const uint32_t n = std::min(page, length - done);
            ok = flash.ProgramSequence(done, data + done, n);
            done += n;
            if (ok && progress)
                progress(user, float(double(done) / length));
        }
    }
    // Both closing calls are stored in their own variables so that a failed release cannot skip
    // JTAGEnd() through short-circuit evaluation.
    const bool released = mAtmel->JTAGAVRHalt(false);
    const bool ended = mAtmel->JTAGEnd();
    return ok && released && ended;
}

} // namespace IxorUSBImpl
} // namespace Vyn
