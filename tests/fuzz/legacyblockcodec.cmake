# Device bytes through the older switchers' block decoder.
if(TARGET legacy_blockcodec)
  ixor_fuzz(legacy_block_decoder
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/../setup/legacy/connection/fuzz_block_decoder.cpp
    LIBS legacy_blockcodec
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/../setup/legacy/connection/corpus_block_decoder)
endif()
