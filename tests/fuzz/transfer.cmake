# Received transfer data: the frame download's run-length decoder (fed in pieces) and the
# exported byte-stream decoder.
if(TARGET switcherapi_transfer)
  ixor_fuzz(fuzz_transfer_framedecoder
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/../switcherapi/transfer/fuzz_framedecoder.cpp
    LIBS switcherapi_transfer
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/../switcherapi/transfer/corpus_framedecoder)
  ixor_fuzz(fuzz_transfer_rldecode
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/../switcherapi/transfer/fuzz_rldecode.cpp
    LIBS switcherapi_transfer
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/../switcherapi/transfer/corpus_rldecode)
endif()
