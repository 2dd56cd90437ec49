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

// planes x depth x width x height / 8, rounding toward zero: in 64 bits, which hold the product of
// any four 16-bit fields (a document of 8192 x 8192 at 16 bits needs more than 2^31 bits).
int64_t PrepareSize(const ExportRecord* r)
{
    const int64_t bits = int64_t(r->planes) * r->depth * r->imageWidth * r->imageHeight;
    return bits / 8;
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
        const int64_t wanted = PrepareSize(exportRecord);
        if (wanted < exportRecord->maxData)
            exportRecord->maxData = int32_t(wanted);
        *result = 0;
        break;
    }
    default:
        break;
    }
    if (*data)
        UnlockHandle(exportRecord, *data);
}
