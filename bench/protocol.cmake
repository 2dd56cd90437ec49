# Client-parser throughput over an initial state dump.
ixor_benchmark(bench_protocol_parser
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/protocol_parser.cpp
  LIBS switcherapi_protocol)
