# The card road's throughput: 1080p59.94 'v210' frames with 16 channels of 32-bit audio from a
# stand-in card through the capture node, the audio meter and the recorder into a MOV file,
# beside ffmpeg's stream copy of the same raw frames into a MOV file; the same road on the
# simulated card in step mode.
if(TARGET medialib_capture)
  find_package(Qt5 REQUIRED COMPONENTS Core)
  ixor_benchmark(bench_capture_road
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_road_bench.cpp
    LIBS medialib_capture medialib_record medialib_file medialib_core medialib_testsupport sim_mediagen Qt5::Core)
  target_include_directories(bench_capture_road PRIVATE ${PROJECT_SOURCE_DIR}/tests/medialib/capture
    ${PROJECT_SOURCE_DIR}/tests/medialib/devices ${PROJECT_SOURCE_DIR}/sim/driversupport)
  target_link_libraries(bench_capture_road PRIVATE ${CMAKE_DL_LIBS})
  add_dependencies(bench_capture_road sim_capture_PlexaAPI sim_encoder)
  target_compile_definitions(bench_capture_road PRIVATE
    IXOR_SIM_CAPTURE_LIB="$<TARGET_FILE:sim_capture_PlexaAPI>"
    IXOR_SIM_ENCODER_LIB="$<TARGET_FILE:sim_encoder>")
endif()
