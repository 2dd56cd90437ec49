// Registers the writers and parsers of this folder with their factories: the TGA, DPX and
// Cineon sequence writers, the AVI, MOV and MP4 writers and the WAV parser. MediaLib::initialize
// runs it (a start-up step added when this file is linked in, which the library's link options
// make sure of); calling it again changes nothing.
#pragma once

namespace MediaLib {

void registerFileFormats();

} // namespace MediaLib
