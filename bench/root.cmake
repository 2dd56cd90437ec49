# Time from ConnectTo to a live root for the large topology, through the built module on loopback.
if(TARGET VynSwitcherAPI AND TARGET sim_switcher)
  ixor_benchmark(bench_root_connect
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/root_connect.cpp
    LIBS switcherapi_include sim_switcher platform_cf ${CMAKE_DL_LIBS})
  target_compile_definitions(bench_root_connect PRIVATE IXOR_API_MODULE="$<TARGET_FILE:VynSwitcherAPI>")
  add_dependencies(bench_root_connect VynSwitcherAPI)
endif()
