# Profile files: the reader and the walk that fills a tree from them.
ixor_fuzz(fuzz_profile_reader
  SOURCES ${PROJECT_SOURCE_DIR}/tests/control/profiles/fuzz_profile_reader.cpp
  LIBS control_profiles
  CORPUS ${PROJECT_SOURCE_DIR}/tests/data/profiles)
