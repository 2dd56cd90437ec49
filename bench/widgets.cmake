# Meter updates that move no bar, and the conversions a meter update uses.
if(TARGET control_widgets)
  ixor_benchmark(bench_widgets_meter
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/widgets_meter.cpp
    LIBS control_widgets)
endif()
