// Shared step of the RIFF and FORM chunk walks: a run of all-zero chunk headers (zero padding,
// read as empty chunks of code 0) is passed over in one step instead of 8 bytes at a time.
#pragma once

#include <cstdint>
#include <cstdio>

// The first position at + 8k (k >= 0) before `end` whose 8 bytes are not all zero, or `end`
// when every header up to `end` is zero or the file cannot be read there. Holes of a sparse file
// are passed over without reading them; data is read in 64 KiB blocks. The stream's own
// position is left alone (reads go through its descriptor with pread).
uint64_t passZeroHeaders(FILE* f, uint64_t at, uint64_t end);
