# The codec services' parsers of outside input: H.264 units, JPEG frames, compressed frames of the
# intra codecs through a decode context.
if(TARGET medialib_codecs)
  ixor_fuzz(h264_nal_parser
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/h264_nal_parser.cpp
    LIBS medialib_codecs
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/h264_corpus)
  ixor_fuzz(jpeg_bgra_decoder
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/jpeg_bgra_decoder.cpp
    LIBS medialib_codecs
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/jpeg_corpus)
  ixor_fuzz(video_decompressor
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/video_decompressor.cpp
    LIBS medialib_codecs
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/video_frame_corpus)
endif()
# The AAC decoder's esds reader and ADTS header strip.
if(TARGET medialib_codecs)
  ixor_fuzz(aac_decoder_config
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/aac_decoder_config.cpp
    LIBS medialib_codecs
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/aac_config_corpus)
endif()
# Arbitrary samples and GOP information through the inter-frame decoder (H.264 and HEVC), behind
# a valid avcC record or arbitrary records.
if(TARGET medialib_codecs)
  find_package(PkgConfig REQUIRED)
  if(NOT TARGET PkgConfig::GOPFUZZ_AV)
    pkg_check_modules(GOPFUZZ_AV REQUIRED IMPORTED_TARGET libavutil)
  endif()
  ixor_fuzz(gop_decoder
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/gop_decoder.cpp
    LIBS medialib_codecs PkgConfig::GOPFUZZ_AV
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/gop_corpus)
  target_include_directories(gop_decoder PRIVATE ${PROJECT_SOURCE_DIR}/tests/medialib/codecs)
endif()
