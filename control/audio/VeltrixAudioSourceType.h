// How a Veltrix mixer strip shows its source: the five strip kinds the page chooses per source.
// The strip base takes this type over as its nested SourceType.
#pragma once

enum VeltrixAudioSourceType : int {
    VeltrixSourceMono = 0,          // the mono source of a mono input
    VeltrixSourceDualMonoLeft = 1,  // the first strip of a dual-mono input: marked "L"
    VeltrixSourceDualMonoRight = 2, // every later strip of a dual-mono input: marked "R"
    VeltrixSourceStereo = 3,        // a stereo source; also the master strip
    VeltrixSourceOther = 4,         // any other source
};
