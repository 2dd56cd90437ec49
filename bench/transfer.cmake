# Preparing a 3840x2160 "yuva" upload: run-length coding into data messages, then MD5.
if(TARGET switcherapi_transfer)
  ixor_benchmark(bench_transfer
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/transfer_bench.cpp
    LIBS switcherapi_transfer)
endif()
