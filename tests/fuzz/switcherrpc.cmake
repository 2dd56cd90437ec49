# Device replies to the switcher plug-in's RPC service clients.
if(TARGET switcher_setup)
  ixor_fuzz(fuzz_switcher_rpc
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/../setup/switcher/fuzz_switcher_rpc.cpp
    LIBS switcher_setup
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/../setup/switcher/corpus_switcher_rpc)
endif()
