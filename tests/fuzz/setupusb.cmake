# Device replies of the setup side's USB classes: RPC replies through the streaming interface, DFU
# status replies through the DFU interface.
if(TARGET setup_usb)
  ixor_fuzz(usb_rpc_reply
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/../setup/usb/fuzz_rpc_reply.cpp
    LIBS setup_usb sim_usbdevice
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/../setup/usb/corpus_rpc_reply)
  ixor_fuzz(dfu_status
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/../setup/usb/fuzz_dfu_status.cpp
    LIBS setup_usb sim_usbdevice
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/../setup/usb/corpus_dfu_status)
endif()
