# XMP packets through exempi's parser into the clip metadata store.
ixor_fuzz(xmp_import
  SOURCES ${PROJECT_SOURCE_DIR}/tests/medialib/core/fuzz_xmp_import.cpp
  LIBS medialib_core
  CORPUS ${PROJECT_SOURCE_DIR}/tests/medialib/core/xmp_corpus)
# Media files through the XMP packet check (movie boxes, RIFF chunks, packet scan).
ixor_fuzz(xmp_file_check
  SOURCES ${PROJECT_SOURCE_DIR}/tests/medialib/core/fuzz_xmp_file_check.cpp
  LIBS medialib_core
  CORPUS ${PROJECT_SOURCE_DIR}/tests/medialib/core/xmp_file_corpus)
