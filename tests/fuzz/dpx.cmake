# DPX and Cineon headers read by the image-sequence parser.
if(TARGET medialib_file)
  ixor_fuzz(fuzz_dpx_header
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/dpx_header.cpp
    LIBS medialib_file medialib_core
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/dpx_corpus)
endif()
