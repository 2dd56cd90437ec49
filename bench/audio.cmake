# The Veltrix bar meter's level updates as the audio page receives them.
if(TARGET control_audio)
  ixor_benchmark(bench_audio_meter
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_meter.cpp
    LIBS control_audio)
endif()
# The Veltrix equaliser curve at the editor's and a strip button's width, and one meter channel
# update with its partial repaint (with the wrapper tests' doubles for the equaliser).
if(TARGET control_audio AND TARGET control_api_fakes)
  ixor_benchmark(bench_audio_veltrix
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_veltrix.cpp
    LIBS control_audio)
  add_dependencies(bench_audio_veltrix control_api_fakes)
  target_include_directories(bench_audio_veltrix PRIVATE ${PROJECT_SOURCE_DIR}/tests/control/audio
    ${PROJECT_SOURCE_DIR}/tests/control/api ${CMAKE_BINARY_DIR}/tests/control/api)
endif()
