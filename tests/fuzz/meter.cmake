# libFuzzer target for the audio meter: arbitrary audio formats, counts, windows and buffers.
if(TARGET medialib_record)
  ixor_fuzz(meter_levels
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/meter_levels.cpp
    LIBS medialib_record medialib_core
    CORPUS ${PROJECT_SOURCE_DIR}/tests/data/fuzz/meter_levels)
endif()
