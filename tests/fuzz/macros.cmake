# libFuzzer target for received macro messages fed through the parser into the macro objects.
if(TARGET switcherapi_macros AND TARGET sim_switcher)
  ixor_fuzz(fuzz_macro_objects
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/macro_objects.cpp
    LIBS switcherapi_parts sim_switcher common_videomodes common_products
    CORPUS ${PROJECT_SOURCE_DIR}/tests/data/fuzz/macros)
endif()
