# The streaming-service catalogue's import, and a Ferry Link device's TXT record through the join
# into the import.
ixor_fuzz(fuzz_streaming_catalogue
  SOURCES ${PROJECT_SOURCE_DIR}/tests/control/recording/fuzz_streaming_catalogue.cpp
  LIBS control_streaming_catalogue
  CORPUS ${PROJECT_SOURCE_DIR}/tests/control/recording/corpus_catalogue)
ixor_fuzz(fuzz_ferrylink_txt
  SOURCES ${PROJECT_SOURCE_DIR}/tests/control/recording/fuzz_ferrylink_txt.cpp
  LIBS control_streaming_catalogue
  CORPUS ${PROJECT_SOURCE_DIR}/tests/control/recording/corpus_txt)
