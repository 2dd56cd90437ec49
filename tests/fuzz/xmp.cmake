# XMP packets through exempi's parser into the clip metadata store.
ixor_fuzz(xmp_import
  SOURCES ${PROJECT_SOURCE_DIR}/tests/medialib/core/fuzz_xmp_import.cpp
  LIBS medialib_core
  CORPUS ${PROJECT_SOURCE_DIR}/tests/medialib/core/xmp_corpus)
