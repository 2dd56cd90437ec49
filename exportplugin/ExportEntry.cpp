// The one exported function of the plug-in: the host's selectors.
#include "ExportEntry.h"

#include "ExportWindow.h"

#include <cstdlib>

HostBasicSuite* sSPBasic = nullptr;

namespace {

// The handle services' unlock routine, only when they are version 1 with at least eight routines
// and their first four present.
void UnlockHandle(const ExportRecord* record, intptr_t data)
{
    const HostHandleProcs* procs = record->handleProcs;
    if (!procs || procs->version != 1 || procs->numHandleProcs < 8 || !procs->newProc || !procs->disposeProc ||
        !procs->getSizeProc || !procs->setSizeProc || !procs->unlockProc)
        return;
    procs->unlockProc(reinterpret_cast<HostHandle>(data));
}

// planes x depth x width x height / 8 in 32-bit signed arithmetic (wrapping), rounding toward zero.
int32_t PrepareSize(const ExportRecord* r)
{
    uint32_t v = uint32_t(int32_t(r->planes)) * uint32_t(int32_t(r->depth));
    v *= uint32_t(int32_t(r->imageWidth));
    v *= uint32_t(int32_t(r->imageHeight));
    return int32_t(v) / 8;
}

} // namespace

void InitExportGlobals(Globals*) {}

void DoExport(Globals* globals, int16_t* result)
{
    *result = DisplayExportUI(globals->exportRecord, globals) ? 0 : 1;
}

extern "C" __attribute__((visibility("default"))) void SwitchersExportMain(int16_t selector, void* record,
                                                                            intptr_t* data, int16_t* result)
{
    if (selector == kExportSelectorAbout) {
        const HostAboutRecord* about = static_cast<const HostAboutRecord*>(record);
        sSPBasic = about ? about->sSPBasic : nullptr;
        DisplayAboutBox();
        return;
    }
    if (!record || !data || !result)
        return;
    ExportRecord* exportRecord = static_cast<ExportRecord*>(record);
    sSPBasic = exportRecord->sSPBasic;
    Globals* globals = reinterpret_cast<Globals*>(*data);
    if (!globals) {
        globals = static_cast<Globals*>(std::malloc(sizeof(Globals)));
        if (!globals) {
            *result = kExportMemoryFullError;
            return;
        }
        globals->result = result;
        globals->exportRecord = exportRecord;
        *result = 0;
        InitExportGlobals(globals);
        *data = reinterpret_cast<intptr_t>(globals);
    } else {
        globals->result = result;
        globals->exportRecord = exportRecord;
        *result = 0;
    }

    switch (selector) {
    case kExportSelectorStart:
        if (DisplayExportUI(exportRecord, globals)) {
            *result = 0;
        } else {
            *result = 1;
            std::free(globals);
            *data = 0;
        }
        break;
    case kExportSelectorContinue:
        *result = 0;
        break;
    case kExportSelectorFinish:
        std::free(globals);
        *data = 0;
        *result = 0;
        break;
    case kExportSelectorPrepare: {
        const int32_t wanted = PrepareSize(exportRecord);
        if (wanted < exportRecord->maxData)
            exportRecord->maxData = wanted;
        *result = 0;
        break;
    }
    default:
        break;
    }
    if (*data)
        UnlockHandle(exportRecord, *data);
}
