# The headers that the test programs' files include: GoogleTest and the
# standard library, and Qt's widgets for the programs of the windows. Each
# set is precompiled once a tree (add_test_headers) and reused by every
# test program (use_test_headers), instead of being parsed again in each
# of their units; GoogleTest and Qt take most of a test unit's parsing.
set(TEST_HEADERS <gtest/gtest.h> <algorithm> <cfenv> <cmath> <cstdint> <filesystem> <fstream>
    <functional> <limits> <optional> <random> <sstream> <string> <thread> <vector>)
set(QT_TEST_HEADERS ${TEST_HEADERS} <QApplication> <QDir> <QFile> <QImage> <QLabel> <QLineEdit>
    <QMenu> <QMenuBar> <QPainter> <QProgressBar> <QPushButton> <QString> <QTemporaryDir>
    <QWidget>)

# The compile options of the test programs' own code. It may compile with
# less optimisation than the libraries it tests (TEST_COMPILE_OPTIONS, set
# by the presets): the code under test keeps its flags, the test bodies
# compile faster. All of it is position-independent, as Qt's programs must
# be, so that one precompiled header serves the programs with and without
# Qt.
function(add_test_options target)
  if(TEST_COMPILE_OPTIONS)
    separate_arguments(options UNIX_COMMAND "${TEST_COMPILE_OPTIONS}")
    target_compile_options(${target} PRIVATE ${options})
  endif()
  target_compile_options(${target} PRIVATE -fPIC)
endfunction()

# A target that precompiles `headers` (a list's name) with the test
# programs' options and the usage requirements of `libraries`. A program
# can reuse it only when it compiles with the same options and defines
# (GCC refuses a header made otherwise, and -Winvalid-pch makes that an
# error): the libraries must be those whose requirements the programs
# share. Qt's test library is left out on purpose: it defines the folder of
# each program (QT_TESTCASE_BUILDDIR), which differs between them.
#
#   add_test_headers(test_headers TEST_HEADERS GTest::gtest)
function(add_test_headers name headers)
  add_library(${name} OBJECT ${PROJECT_SOURCE_DIR}/cmake/test_headers.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN})
  add_test_options(${name})
  target_precompile_headers(${name} PRIVATE ${${headers}})
endfunction()

# The test program or test library `target` compiles with the test
# options and the precompiled headers of `headers` (test_headers without
# Qt, qt_test_headers with it).
function(use_test_headers target headers)
  add_test_options(${target})
  target_precompile_headers(${target} REUSE_FROM ${headers})
endfunction()

# Registers the GoogleTest cases of `target` with CTest under `label`
# (unit, system). Cases whose names match one of the SLOW patterns (gtest
# wildcards such as "EngineEquivalence.*") carry the label "slow" instead,
# so that the quick test preset can leave them out. (One label each: the
# discovery script splits a list of labels into separate arguments.) QT
# marks a program of the windows (it reuses qt_test_headers).
#
#   add_project_tests(gasrun_tests unit SLOW "EngineEquivalence.*" "Physics.*")
function(add_project_tests target label)
  cmake_parse_arguments(ARG "QT" "" "SLOW" ${ARGN})
  if(ARG_QT)
    use_test_headers(${target} qt_test_headers)
  else()
    use_test_headers(${target} test_headers)
  endif()
  if(NOT ARG_SLOW)
    gtest_discover_tests(${target} PROPERTIES LABELS ${label})
    return()
  endif()
  list(JOIN ARG_SLOW ":" slow)
  gtest_discover_tests(${target} TEST_FILTER "-${slow}" PROPERTIES LABELS ${label})
  # The slow cases start before the quick ones (see COST in tests/).
  gtest_discover_tests(${target} TEST_FILTER "${slow}" PROPERTIES LABELS slow COST 10)
endfunction()

# The core libraries (no Qt) also compile clean with the conversion
# warnings: every narrowing or sign change is written out.
function(add_conversion_warnings target)
  target_compile_options(${target} PRIVATE -Wconversion -Wsign-conversion)
endfunction()
