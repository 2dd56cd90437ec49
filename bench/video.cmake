# PerformCut to the programme-changed notification: the built module, the simulated switcher and
# the loopback session in between (median and worst of the cuts).
if(TARGET VynSwitcherAPI AND TARGET sim_switcher)
  ixor_benchmark(bench_video_cut
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/video_cut.cpp
    LIBS switcherapi_include sim_switcher platform_cf ${CMAKE_DL_LIBS})
  target_compile_definitions(bench_video_cut PRIVATE IXOR_API_MODULE="$<TARGET_FILE:VynSwitcherAPI>")
  add_dependencies(bench_video_cut VynSwitcherAPI)
endif()
