# The Veltrix bar meter's level updates as the audio page receives them.
if(TARGET control_audio)
  ixor_benchmark(bench_audio_meter
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_meter.cpp
    LIBS control_audio)
endif()
