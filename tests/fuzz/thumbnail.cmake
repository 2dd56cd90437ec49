# A stream's thumbnail over a parser that answers arbitrary formats, sizes and offsets on arbitrary
# bytes.
if(TARGET medialib_file)
  ixor_fuzz(fuzz_stream_thumbnail
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/stream_thumbnail.cpp
    LIBS medialib_file medialib_core
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/thumbnail_corpus)
endif()
