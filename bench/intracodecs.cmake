# ProRes 422 and 422 HQ encoding of 1080p v210 frames through an encoder node and 1080 MJPEG
# decoding through a decoder node, beside the ffmpeg commands doing the same work to -f null.
if(TARGET medialib_codecs)
  find_package(Qt5 REQUIRED COMPONENTS Core)
  find_package(PkgConfig REQUIRED)
  if(NOT TARGET PkgConfig::CODECBENCH_AV)
    pkg_check_modules(CODECBENCH_AV REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil)
  endif()
  ixor_benchmark(bench_intra_codecs
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/intra_codecs_bench.cpp
    LIBS medialib_codecs medialib_core PkgConfig::CODECBENCH_AV Qt5::Core)
endif()
