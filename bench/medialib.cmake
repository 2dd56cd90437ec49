# Baselines for the media work: a synchronous post to a four-member group, an asynchronous post's
# round trip through the queue thread, and pooled 1080p frame buffers beside posix_memalign.
if(TARGET medialib_core)
  ixor_benchmark(bench_medialib_hub
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/medialib_hub_bench.cpp
    LIBS medialib_core)
endif()
