# Sustained write rate of uncompressed 1080p frames into AVI and a DPX sequence, beside ffmpeg.
if(TARGET medialib_file)
  find_package(Qt5 REQUIRED COMPONENTS Core)
  ixor_benchmark(bench_media_writers
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/mediawriters_bench.cpp
    LIBS medialib_file medialib_core Qt5::Core)
endif()
