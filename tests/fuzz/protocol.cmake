# libFuzzer targets for the client and server atom parsers.
ixor_fuzz(fuzz_protocol_client
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/protocol_client.cpp
  LIBS switcherapi_protocol
  CORPUS ${PROJECT_SOURCE_DIR}/tests/data/fuzz/protocol/client)
ixor_fuzz(fuzz_protocol_server
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/protocol_server.cpp
  LIBS switcherapi_protocol
  CORPUS ${PROJECT_SOURCE_DIR}/tests/data/fuzz/protocol/server)
