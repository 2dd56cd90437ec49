# Remux throughput of the MOV/MP4 writer beside ffmpeg's stream copy on the same input.
if(TARGET medialib_file)
  find_package(Qt5 REQUIRED COMPONENTS Core)
  find_package(PkgConfig REQUIRED)
  if(NOT TARGET PkgConfig::MOVIEBENCH_AV)
    pkg_check_modules(MOVIEBENCH_AV REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil)
  endif()
  ixor_benchmark(bench_movie_remux
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/movie_remux_bench.cpp
    LIBS medialib_file medialib_movie medialib_core PkgConfig::MOVIEBENCH_AV Qt5::Core)
endif()
