# Timecode text and BCD readers of the media library.
ixor_fuzz(fuzz_timecode
  SOURCES ${PROJECT_SOURCE_DIR}/tests/medialib/core/fuzz_timecode.cpp
  LIBS medialib_core
  CORPUS ${PROJECT_SOURCE_DIR}/tests/medialib/core/timecode_corpus)
