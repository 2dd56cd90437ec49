# How the test programs compile: one precompiled header per kind of test program (GoogleTest and
# the Qt modules it reaches), and compile commands that name no folder of the clone, so that
# ccache serves a fresh clone at another path.
#
#   ixor_test_sources(TARGET SOURCES ...)  called by ixor_gtest for each test program
#   ixor_test_precompiled_headers()        called once every test program is defined

option(IXOR_TEST_PCH "Test programs share precompiled headers" ON)

# Qt's test module defines the build folder for every program that links it (QFINDTESTDATA,
# which no test uses): the folder would be part of every such compile command, in every tree (the
# simulators link it too). Found here first, the one Qt5::Test target serves every folder below.
find_package(Qt5 QUIET COMPONENTS Test)
if(TARGET Qt5::Test)
  get_target_property(definitions Qt5::Test INTERFACE_COMPILE_DEFINITIONS)
  if(definitions)
    list(FILTER definitions EXCLUDE REGEX "^QT_TESTCASE_BUILDDIR=")
    set_property(TARGET Qt5::Test PROPERTY INTERFACE_COMPILE_DEFINITIONS ${definitions})
  endif()
endif()

# The fixtures folder is an absolute path: only the sources that use it get it, so no other
# source's compile command depends on where the clone lies.
function(ixor_test_sources target)
  foreach(source IN LISTS ARGN)
    get_filename_component(path ${source} ABSOLUTE)
    if(EXISTS ${path})
      file(STRINGS ${path} uses REGEX "IXOR_TEST_DATA_DIR" LIMIT_COUNT 1)
      if(uses)
        set_property(SOURCE ${path} TARGET_DIRECTORY ${target} APPEND PROPERTY
                     COMPILE_DEFINITIONS IXOR_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
      endif()
    endif()
  endforeach()
  # Every test program runs threads: all compile with -pthread, as some libraries' users must
  # (RtMidi's), so that its _REENTRANT means the same in every program and in the shared headers.
  target_compile_options(${target} PRIVATE -pthread)
  set_property(GLOBAL APPEND PROPERTY IXOR_TEST_PCH_TARGETS ${target})
endfunction()

# The headers of each kind. GoogleTest and the standard library for every test program; Qt's
# most used headers for the modules the program links. What Qt's test module offers depends on
# QT_GUI_LIB, QT_WIDGETS_LIB and QT_NETWORK_LIB, so those modules make kinds of their own.
set(IXOR_TEST_PCH_MODULES Core Gui Widgets Network Test)
set(IXOR_TEST_PCH_HEADERS_base
  <gtest/gtest.h> <algorithm> <atomic> <chrono> <condition_variable> <cstdint> <cstdlib> <cstring>
  <functional> <map> <memory> <mutex> <set> <string> <thread> <vector>)
set(IXOR_TEST_PCH_HEADERS_Core
  <QByteArray> <QCoreApplication> <QDir> <QElapsedTimer> <QFile> <QObject> <QPointer> <QProcess>
  <QSettings> <QStandardPaths> <QString> <QStringList> <QTemporaryDir> <QThread> <QTimer>)
set(IXOR_TEST_PCH_HEADERS_Gui <QImage> <QPainter>)
set(IXOR_TEST_PCH_HEADERS_Widgets
  <QAbstractButton> <QApplication> <QButtonGroup> <QLabel> <QLineEdit> <QMainWindow>
  <QPushButton> <QStackedWidget> <QVBoxLayout> <QWidget>)
set(IXOR_TEST_PCH_HEADERS_Network)
set(IXOR_TEST_PCH_HEADERS_Test <QSignalSpy> <QTest>)

# The Qt modules of IXOR_TEST_PCH_MODULES that TARGET reaches through its libraries.
function(ixor_qt_modules_reached target out)
  set(queue ${target})
  set(seen)
  set(modules)
  while(queue)
    list(POP_FRONT queue item)
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(item MATCHES "^Qt5::(.+)$")
      if(CMAKE_MATCH_1 IN_LIST IXOR_TEST_PCH_MODULES)
        list(APPEND modules ${CMAKE_MATCH_1})
      endif()
    endif()
    if(NOT TARGET ${item})
      continue()
    endif()
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
      continue()
    endif()
    set(links)
    get_target_property(imported ${item} IMPORTED)
    if(NOT imported)
      get_target_property(direct ${item} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${item} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      if(link MATCHES "^\\$<LINK_ONLY:([^$<>]+)>$")
        list(APPEND queue ${CMAKE_MATCH_1})
      elseif(NOT link MATCHES "[$<>]")
        list(APPEND queue ${link})
      endif()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES modules)
  list(SORT modules)
  set(${out} ${modules} PARENT_SCOPE)
endfunction()

# Each test program reuses the precompiled header of its kind: a small object library compiled
# with the test programs' flags (this folder's options, position-independent as an executable)
# and the same GoogleTest and Qt modules, so every macro of the header means the same in the
# program.
function(ixor_test_precompiled_headers)
  if(NOT IXOR_TEST_PCH OR IXOR_FUZZ)
    return()
  endif()
  get_property(targets GLOBAL PROPERTY IXOR_TEST_PCH_TARGETS)
  # Qt's targets are seen here as well as in the programs' folders.
  find_package(Qt5 QUIET COMPONENTS ${IXOR_TEST_PCH_MODULES})
  set(source ${CMAKE_CURRENT_BINARY_DIR}/ixor_test_pch.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled header's own object.\n")
  foreach(target IN LISTS targets)
    ixor_qt_modules_reached(${target} modules)
    list(JOIN modules "_" kind)
    if(kind STREQUAL "")
      set(kind gtest)
    endif()
    set(host ixor_test_pch_${kind})
    if(NOT TARGET ${host})
      add_library(${host} OBJECT ${source})
      set_target_properties(${host} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
      target_compile_options(${host} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE} -pthread ${IXOR_WARNINGS})
      set(headers ${IXOR_TEST_PCH_HEADERS_base})
      set(libs GTest::gtest Threads::Threads)
      if(modules)
        find_package(Qt5 REQUIRED COMPONENTS ${modules})
      endif()
      foreach(module IN LISTS modules)
        list(APPEND headers ${IXOR_TEST_PCH_HEADERS_${module}})
        list(APPEND libs Qt5::${module})
      endforeach()
      target_link_libraries(${host} PRIVATE ${libs})
      target_precompile_headers(${host} PRIVATE ${headers})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${host})
  endforeach()
endfunction()
