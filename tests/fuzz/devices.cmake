# libFuzzer target for camera parameter reports (through the parser and straight into the relay)
# and the recorder and serial port messages.
if(TARGET switcherapi_devices AND TARGET sim_switcher)
  ixor_fuzz(fuzz_devices_objects
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/devices_objects.cpp
    LIBS switcherapi_parts sim_switcher common_videomodes common_products
    CORPUS ${PROJECT_SOURCE_DIR}/tests/data/fuzz/devices)
endif()
