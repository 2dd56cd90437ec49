# Precompiled headers of the internal libraries that use Qt: one per set of Qt modules (Core,
# Core+Gui, Core+Gui+Widgets), built once by a small object library and reused by every library
# of that kind, so Qt's and the standard library's most used headers are parsed once per build
# instead of once per source (or unity batch). Libraries of the folders that set IXOR_QUICK_BUILD
# take part; those with hidden visibility do not (a precompiled declaration keeps the visibility
# it was read with).
#
#   ixor_library_pch_target(TARGET)         called by ixor_library where IXOR_QUICK_BUILD is set
#   ixor_library_precompiled_headers()      called once every library is defined

option(IXOR_LIBRARY_PCH "Internal libraries that use Qt share precompiled headers" ON)

set(IXOR_LIBRARY_PCH_HEADERS_base
  <algorithm> <atomic> <cmath> <cstdint> <cstring> <functional> <map> <memory> <mutex> <string> <vector>)
set(IXOR_LIBRARY_PCH_HEADERS_Core
  <QByteArray> <QCoreApplication> <QList> <QLocale> <QMap> <QMetaType> <QObject> <QPointer>
  <QSharedPointer> <QSignalBlocker> <QString> <QStringList> <QTimer> <QVector>)
set(IXOR_LIBRARY_PCH_HEADERS_Gui <QColor> <QFontMetrics> <QImage> <QPainter> <QPainterPath>)
set(IXOR_LIBRARY_PCH_HEADERS_Widgets
  <QButtonGroup> <QGridLayout> <QHBoxLayout> <QLabel> <QMouseEvent> <QStackedWidget> <QVBoxLayout>
  <QWidget>)

function(ixor_library_pch_target target)
  if(IXOR_LIBRARY_PCH)
    set_property(GLOBAL APPEND PROPERTY IXOR_LIBRARY_PCH_TARGETS ${target})
  endif()
endfunction()

function(ixor_library_precompiled_headers)
  get_property(targets GLOBAL PROPERTY IXOR_LIBRARY_PCH_TARGETS)
  if(NOT targets)
    return()
  endif()
  find_package(Qt5 QUIET COMPONENTS Core Gui Widgets)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/ixor_library_pch.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled header's own object.\n")
  foreach(target IN LISTS targets)
    get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
    if(visibility)
      continue()
    endif()
    ixor_qt_modules_reached(${target} reached)
    set(modules)
    foreach(module Core Gui Widgets)
      if(module IN_LIST reached)
        list(APPEND modules ${module})
      endif()
    endforeach()
    if(NOT "Core" IN_LIST modules)
      continue()
    endif()
    list(JOIN modules "_" kind)
    set(host ixor_library_pch_${kind})
    if(NOT TARGET ${host})
      add_library(${host} OBJECT ${source})
      target_compile_options(${host} PRIVATE ${IXOR_WARNINGS})
      set(headers ${IXOR_LIBRARY_PCH_HEADERS_base})
      set(libs)
      foreach(module IN LISTS modules)
        list(APPEND headers ${IXOR_LIBRARY_PCH_HEADERS_${module}})
        list(APPEND libs Qt5::${module})
      endforeach()
      target_link_libraries(${host} PRIVATE ${libs})
      # C++ headers for the C++ sources only.
      set(cxx_headers)
      foreach(header IN LISTS headers)
        string(REPLACE ">" "$<ANGLE-R>" header "${header}")
        list(APPEND cxx_headers "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
      endforeach()
      target_precompile_headers(${host} PRIVATE ${cxx_headers})
      # clang stamps a header's build time into it, so each build's header differs and ccache
      # misses every source that uses it.
      if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        target_compile_options(${host} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
      endif()
    endif()
    target_precompile_headers(${target} REUSE_FROM ${host})
  endforeach()
endfunction()
