# Seek latency of the player node (the seek message to the seek frame at the output) on a 1080p
# H.264 movie, beside ffmpeg seeking and decoding one frame of the same file.
if(TARGET medialib_player AND TARGET medialib_file)
  find_package(Qt5 REQUIRED COMPONENTS Core)
  ixor_benchmark(bench_player_seek
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/player_seek_bench.cpp
    LIBS medialib_player medialib_file medialib_codecs medialib_reader medialib_core Qt5::Core)
endif()
