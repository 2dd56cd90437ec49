// The plug-in's block kept by the host between calls, and the entry's helpers.
#pragma once

#include "SwitcherExportHost.h"

struct Globals {
    int16_t* result;            // the host's result cell of the current call
    ExportRecord* exportRecord; // the host's record of the current call
};

// The host's basic suite, taken from the record of the latest call.
extern HostBasicSuite* sSPBasic;

void InitExportGlobals(Globals* globals);
// Runs the dialog for the block's record and sets the result as the start selector does.
void DoExport(Globals* globals, int16_t* result);
