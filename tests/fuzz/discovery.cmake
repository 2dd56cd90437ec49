# DNS TXT record decoding of the discovery library.
ixor_fuzz(fuzz_discovery_txt_record
  SOURCES ${PROJECT_SOURCE_DIR}/tests/common/discovery/fuzz_txt_record.cpp
  LIBS discovery
  CORPUS ${PROJECT_SOURCE_DIR}/tests/common/discovery/corpus/txt)
