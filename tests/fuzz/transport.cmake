# The session's datagram input on a connected session, with the dispatch walk of what it delivers.
if(TARGET switcherapi_transport)
  ixor_fuzz(fuzz_transport_session
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/transport_session.cpp
    LIBS switcherapi_transport
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/transport_corpus)
endif()
