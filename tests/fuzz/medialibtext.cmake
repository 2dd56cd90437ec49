# UTF-8 and wide-string conversions of the media library.
ixor_fuzz(fuzz_medialib_text
  SOURCES ${PROJECT_SOURCE_DIR}/tests/medialib/core/fuzz_text.cpp
  LIBS medialib_core
  CORPUS ${PROJECT_SOURCE_DIR}/tests/medialib/core/text_corpus)
