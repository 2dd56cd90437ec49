# TXT records of discovered setup devices, through the network manager and its potential devices.
if(TARGET setup_devices)
  ixor_fuzz(fuzz_setup_txt_device
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/../setup/devices/fuzz_txt_device.cpp
    LIBS setup_devices
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/../setup/devices/corpus_txt)
endif()
