# The still road: load a 3840x2160 PNG, letterbox it to 1920x1080 and convert it to "yuva".
if(TARGET pixelconversion_image)
  ixor_benchmark(bench_stills
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/stills_bench.cpp
    LIBS pixelconversion_image)
endif()
