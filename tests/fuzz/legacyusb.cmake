# Reply packets of the legacy plug-in's streaming controller through its reply reassembly.
if(TARGET legacy_usbimpl)
  ixor_fuzz(legacy_stream_reply
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/../setup/legacy/usbimpl/fuzz_stream_reply.cpp
    LIBS legacy_usbimpl sim_usbdevice
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/../setup/legacy/usbimpl/corpus_stream_reply)
endif()
