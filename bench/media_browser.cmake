# The local library: reading a folder of 10 000 files on a pool thread and merging the rows on the
# main thread, beside `ls -f` on the same folder.
if(TARGET control_media_browser)
  ixor_benchmark(bench_media_browser
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/media_browser_bench.cpp
    LIBS control_media_browser Qt5::Widgets)
endif()
