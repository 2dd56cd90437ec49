# A stream's thumbnail of 1080p ProRes 422 and H.264 movies beside the ffmpeg command that seeks,
# decodes and scales the same frame.
if(TARGET medialib_file)
  find_package(Qt5 REQUIRED COMPONENTS Core)
  ixor_benchmark(bench_stream_thumbnail
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/stream_thumbnail_bench.cpp
    LIBS medialib_file medialib_core Qt5::Core)
endif()
