# Read throughput of the threaded file reader on a long 1080p ProRes 422 HQ movie beside
# ffmpeg's stream copy to the null muxer on the same file, page cache dropped first.
if(TARGET medialib_reader AND TARGET medialib_file)
  find_package(Qt5 REQUIRED COMPONENTS Core)
  ixor_benchmark(bench_file_reader
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_reader_bench.cpp
    LIBS medialib_reader medialib_file medialib_core Qt5::Core)
endif()
