# Converter throughput back to "BGRA" from "2vuy", "v210" and "ay10" beside swscale and memcpy.
if(NOT TARGET PkgConfig::PIXBENCH_FFMPEG)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(PIXBENCH_FFMPEG REQUIRED IMPORTED_TARGET libswscale libavutil)
endif()
ixor_benchmark(bench_pixelconversion10
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pixelconversion10_bench.cpp
  LIBS pixelconversion PkgConfig::PIXBENCH_FFMPEG)
