// Registers the writers and parsers of this folder with their factories (once, at start-up):
// the TGA, DPX and Cineon sequence writers and the WAV parser.
#pragma once

namespace MediaLib {

void registerFileFormats();

} // namespace MediaLib
