# The recording road's encoder chain, 1080p v210 to ProRes 422, beside ffmpeg's prores_ks on the
# same frames.
if(TARGET medialib_codecs)
  find_package(Qt5 REQUIRED COMPONENTS Core)
  ixor_benchmark(bench_transcoding
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/transcoding_bench.cpp
    LIBS medialib_codecs medialib_core Qt5::Core)
endif()
