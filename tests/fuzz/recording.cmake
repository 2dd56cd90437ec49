# libFuzzer target for received recorder and streamer messages fed through the parser into the objects.
if(TARGET switcherapi_recording AND TARGET sim_switcher)
  ixor_fuzz(fuzz_recording_objects
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/recording_objects.cpp
    LIBS switcherapi_parts sim_switcher common_videomodes common_products
    CORPUS ${PROJECT_SOURCE_DIR}/tests/data/fuzz/recording)
endif()
