# QuickTime movie atoms read by the sample-table reader and its track kinds.
if(TARGET medialib_file)
  ixor_fuzz(qt_moov_reader
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/qt_moov_reader.cpp
    LIBS medialib_file medialib_core
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/qt_moov_corpus)
endif()
# The same atoms read by the paging movie reader.
if(TARGET medialib_movie)
  ixor_fuzz(qt_movie_reader
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/qt_movie_reader.cpp
    LIBS medialib_movie
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/qt_moov_corpus)
endif()
