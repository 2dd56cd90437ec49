// Macro-control operations: run, loop, stop, delete, record, resume, label and note.
#pragma once

// Included from TavOpDef.h.

TAVOP_DEFINE(LoopMacro, TavSizeFixed(8), TavParamBool("loop", 4));
// Macro indices are unsigned 16-bit fields at byte 4 throughout.
TAVOP_DEFINE(RunMacro, TavSizeFixed(8), TavParamInt("macroIndex", 4, TavOpField::U16));
TAVOP_DEFINE_NOPARAMS(UserResumeMacro, TavSizeFixed(4));
// Label and note lengths at bytes 6-7 and 8-9; the note follows the label without a gap. A label
// of 5 bytes and a note of 3 put the note at byte 15 and end at 18, padded to 20.
TAVOP_DEFINE(StartRecordMacro, TavSizeVariable2(10, 1, true, 6, 8), TavParamInt("macroIndex", 4, TavOpField::U16),
             TavParamText("label", 10, 6), TavParamText("note", 10, 8, 6));
TAVOP_DEFINE_NOPARAMS(StopRecordMacro, TavSizeFixed(4));
TAVOP_DEFINE_NOPARAMS(StopMacro, TavSizeFixed(4));
TAVOP_DEFINE(DeleteMacro, TavSizeFixed(8), TavParamInt("macroIndex", 4, TavOpField::U16));
// A label of 5 bytes gives 8 + 5 = 13, padded to 16.
TAVOP_DEFINE(MacroLabel, TavSizeVariable(8, 1, true, 6), TavParamInt("macroIndex", 4, TavOpField::U16),
             TavParamText("label", 8, 6));
TAVOP_DEFINE(MacroNote, TavSizeVariable(8, 1, true, 6), TavParamInt("macroIndex", 4, TavOpField::U16),
             TavParamText("note", 8, 6));
