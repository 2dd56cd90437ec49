# Recording throughput: 1080p29.97 '2vuy' with 16 channels of 32-bit audio through the recorder
# into a MOV file, beside ffmpeg's stream copy of the same raw frames into a MOV file.
if(TARGET medialib_record)
  find_package(Qt5 REQUIRED COMPONENTS Core)
  ixor_benchmark(bench_recorder
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/recorder_bench.cpp
    LIBS medialib_record medialib_file medialib_core sim_mediagen Qt5::Core)
endif()
