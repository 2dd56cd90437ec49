# Converter throughput from "BGRA" ("2vuy", "ay10", "v210") beside swscale and memcpy, at 1920x1080
# and 3840x2160, one thread and all threads.
if(NOT TARGET PkgConfig::PIXBENCH_FFMPEG)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(PIXBENCH_FFMPEG REQUIRED IMPORTED_TARGET libswscale libavutil)
endif()
ixor_benchmark(bench_pixelconversion
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pixelconversion_bench.cpp
  LIBS pixelconversion PkgConfig::PIXBENCH_FFMPEG)
