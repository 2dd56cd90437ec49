# Converter throughput: "BGRA" to "ay10", "2vuy" and "v210" at 1920x1080 and 3840x2160.
ixor_benchmark(bench_pixelconversion
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pixelconversion_bench.cpp
  LIBS pixelconversion)
