# Loopback round trip through the connection, the simulated switcher and the dispatch thread.
if(TARGET switcherapi_transport AND TARGET sim_switcher)
  ixor_benchmark(bench_transport_roundtrip
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/transport_roundtrip.cpp
    LIBS switcherapi_transport sim_switcher)
endif()
