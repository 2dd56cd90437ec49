# The export plug-in's still road (channel copy, scaling, conversion, premultiply) for 1920x1080
# and 3840x2160 documents into a 1080-line mode, beside swscale scaling and converting the same
# image to 10-bit 4:2:2.
if(TARGET exportplugin_parts AND TARGET sim_exporthost)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(IXOR_SWSCALE REQUIRED IMPORTED_TARGET libswscale libavutil)
  ixor_benchmark(bench_exportplugin
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/exportplugin_bench.cpp
    LIBS exportplugin_parts sim_exporthost PkgConfig::IXOR_SWSCALE)
endif()
