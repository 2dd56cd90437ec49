# Baselines for the media work: a synchronous post to a four-member group, an asynchronous post's
# round trip through the queue thread, and pooled 1080p frame buffers beside posix_memalign.
if(TARGET medialib_core)
  ixor_benchmark(bench_medialib_hub
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/medialib_hub_bench.cpp
    LIBS medialib_core)
endif()

# Ordered-pool throughput on libswscale 1080p conversions with 1 to N workers beside plain
# swscale, and the encoder's cost per packet beside a bare packet copy.
if(TARGET medialib_core)
  if(NOT TARGET PkgConfig::MEDIABENCH_SWSCALE)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(MEDIABENCH_SWSCALE REQUIRED IMPORTED_TARGET libswscale libavutil)
  endif()
  ixor_benchmark(bench_medialib_pools
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/medialib_pools_bench.cpp
    LIBS medialib_core PkgConfig::MEDIABENCH_SWSCALE)
endif()
