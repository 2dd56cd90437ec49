# The cost per application event of many combo boxes and menus, each an application-wide event
# filter, with their lists closed.
if(TARGET control_widgets)
  ixor_benchmark(bench_widgets_combobox
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/widgets_combobox.cpp
    LIBS control_widgets)
endif()
