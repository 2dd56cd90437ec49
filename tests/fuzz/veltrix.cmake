# libFuzzer target for received Veltrix audio messages fed through the parser into the objects.
if(TARGET switcherapi_audio AND TARGET sim_switcher)
  ixor_fuzz(fuzz_veltrix_objects
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/veltrix_objects.cpp
    LIBS switcherapi_parts sim_switcher common_videomodes common_products
    CORPUS ${PROJECT_SOURCE_DIR}/tests/data/fuzz/veltrix)
  target_include_directories(fuzz_veltrix_objects PRIVATE ${PROJECT_SOURCE_DIR}/tests/switcherapi/audio)
endif()
