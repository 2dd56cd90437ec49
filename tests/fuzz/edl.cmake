# Edit decision lists read by the EDL parser.
if(TARGET medialib_file)
  ixor_fuzz(fuzz_edl_parser
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/edl_parser.cpp
    LIBS medialib_file medialib_core
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/edl_corpus)
endif()
