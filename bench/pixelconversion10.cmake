# Converter throughput back to "BGRA": "ay10" (switcher stills) and "v210" at 1920x1080.
ixor_benchmark(bench_pixelconversion10
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pixelconversion10_bench.cpp
  LIBS pixelconversion)
