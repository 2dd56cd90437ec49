# libFuzzer target for the avcC/hvcC records read from movie files.
if(TARGET medialib_movie)
  ixor_fuzz(movie_config_records
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/movie_config_records.cpp
    LIBS medialib_movie
    CORPUS ${PROJECT_SOURCE_DIR}/tests/data/fuzz/movie_config_records)
endif()
