# Firmware packages through the package reader; update protocol byte streams through the decoder.
if(TARGET setup_firmware)
  ixor_fuzz(firmware_package
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/../setup/firmware/fuzz_firmware_package.cpp
    LIBS setup_firmware
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/../setup/firmware/corpus_package)
  ixor_fuzz(update_protocol_decoder
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/../setup/firmware/fuzz_update_protocol_decoder.cpp
    LIBS setup_firmware
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/../setup/firmware/corpus_update_protocol)
endif()
