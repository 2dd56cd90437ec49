# Common-block and Ferry Link values reported by a device, through every client handler.
if(TARGET setup_commonblocks AND TARGET ferrylink_blocks)
  ixor_fuzz(fuzz_commonblocks
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/../setup/common/fuzz_commonblocks.cpp
    LIBS setup_commonblocks ferrylink_blocks
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/../setup/common/corpus_commonblocks)
endif()
# The switcher's own blocks go through the same target.
if(TARGET fuzz_commonblocks)
  target_link_libraries(fuzz_commonblocks PRIVATE switcher_blocks)
endif()
