# The block decoder reads outside input (text blocks from devices and clients).
if(TARGET setup_blockprotocol)
  ixor_fuzz(fuzz_blockdecoder
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/../setup/common/fuzz_blockdecoder.cpp
    LIBS setup_blockprotocol
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/../setup/common/corpus_blockdecoder)
endif()
