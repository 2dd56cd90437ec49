# A clip upload through the transfer queue against the simulated switcher, beside the same frames
# loaded and uploaded with the library directly; prints the ratio and the load/upload overlap.
find_package(Qt5 REQUIRED COMPONENTS Widgets)
if(TARGET VynSwitcherAPI AND TARGET sim_switcher AND TARGET control_media_queue)
  ixor_benchmark(bench_clipqueue
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/clipqueue_bench.cpp
    LIBS control_media_queue sim_switcher platform_paths Qt5::Widgets ${CMAKE_DL_LIBS})
  target_include_directories(bench_clipqueue PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_compile_definitions(bench_clipqueue PRIVATE IXOR_API_MODULE="$<TARGET_FILE:VynSwitcherAPI>")
  add_dependencies(bench_clipqueue VynSwitcherAPI)
endif()
