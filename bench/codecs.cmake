# 1080p ProRes 422 HQ and H.264 encode and decode through the codec contexts beside the ffmpeg
# command doing the same work to -f null.
if(TARGET medialib_codecs)
  find_package(Qt5 REQUIRED COMPONENTS Core)
  find_package(PkgConfig REQUIRED)
  if(NOT TARGET PkgConfig::CODECBENCH_AV)
    pkg_check_modules(CODECBENCH_AV REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil)
  endif()
  ixor_benchmark(bench_video_codecs
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/video_codecs_bench.cpp
    LIBS medialib_codecs medialib_core PkgConfig::CODECBENCH_AV Qt5::Core)
endif()
# AAC encoding of stereo and 16-channel PCM beside ffmpeg's aac encoder on the same samples.
if(TARGET medialib_codecs)
  ixor_benchmark(bench_aac_codec
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/aac_codec_bench.cpp
    LIBS medialib_codecs medialib_core Qt5::Core)
endif()
# 1080p H.264 decoding to BGRA through the inter-frame decoder codec beside
# `ffmpeg -threads <n> -i <file> -pix_fmt bgra -f null -` on the same file.
if(TARGET medialib_codecs)
  ixor_benchmark(bench_gop_decoder
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/gop_decoder_bench.cpp
    LIBS medialib_codecs medialib_core PkgConfig::CODECBENCH_AV Qt5::Core)
endif()
