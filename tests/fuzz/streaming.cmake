# The streaming encoder's encoding-parameter texts.
ixor_fuzz(fuzz_streaming_encoding
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/streaming_encoding.cpp
  LIBS medialib_devices
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/streaming_corpus)
