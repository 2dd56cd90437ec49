# libFuzzer target for received classic audio messages fed through the parser into the objects.
if(TARGET switcherapi_audio AND TARGET sim_switcher)
  ixor_fuzz(fuzz_audio_objects
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_objects.cpp
    LIBS switcherapi_parts sim_switcher common_videomodes common_products
    CORPUS ${PROJECT_SOURCE_DIR}/tests/data/fuzz/audio)
endif()
