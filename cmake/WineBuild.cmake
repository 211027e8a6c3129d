# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds the MinGW-w64 cross tree with the programs that tests/wine/ runs under wine:
# the core's tests, the corpus test, the fault tests and the Windows adapters' tests; and, where
# scripts/qt-mingw has built the static Qt for MinGW-w64, cronotasa.exe and the widget tests too.
# Without the cross compiler or GoogleTest's sources it prints "SKIPPED:" (the test is skipped).
# Without that Qt the tree is built without Qt, as before, and the tests of the program report
# themselves skipped; in CI (CI=true) a missing Qt is a failure.
find_program(MINGW_CXX x86_64-w64-mingw32-g++-posix)
if(NOT MINGW_CXX)
  message("SKIPPED: x86_64-w64-mingw32-g++-posix is not installed (Debian package g++-mingw-w64-x86-64-posix)")
  return()
endif()
if(NOT EXISTS ${GTEST_SOURCE}/CMakeLists.txt)
  message("SKIPPED: no GoogleTest sources in ${GTEST_SOURCE} (Debian package googletest)")
  return()
endif()
execute_process(COMMAND ${SOURCE_DIR}/scripts/qt-mingw --find
  OUTPUT_VARIABLE qt_prefix ERROR_VARIABLE qt_missing OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE found)
set(absent ${BINARY_DIR}/sin-qt.txt)
if(found EQUAL 0)
  set(preset wine-qt)
  set(qt_options -DCMAKE_PREFIX_PATH=${qt_prefix})
  set(targets wine_suite wine_qt_suite)
  file(REMOVE ${absent})
else()
  if("$ENV{CI}" STREQUAL "true")
    message(FATAL_ERROR "${qt_missing}In CI the static Qt for MinGW-w64 must be there: .ci/run builds it with scripts/qt-mingw")
  endif()
  set(preset wine)
  set(qt_options)
  set(targets wine_suite)
  file(MAKE_DIRECTORY ${BINARY_DIR})
  file(WRITE ${absent} "${qt_missing}")
endif()
# A toolchain is read only when a tree is first configured: a tree made with the other preset (with
# or without Qt) starts again. preset.txt names the one it was made with.
set(made_with ${BINARY_DIR}/preset.txt)
if(EXISTS ${made_with})
  file(READ ${made_with} cached)
endif()
if(NOT "${cached}" STREQUAL "${preset}")
  file(REMOVE ${BINARY_DIR}/CMakeCache.txt)
  file(REMOVE_RECURSE ${BINARY_DIR}/CMakeFiles)
endif()
# The "wine" or "wine-qt" preset of CMakePresets.json, configured on every run, so that it follows
# the plain build's warnings-as-errors setting and compiler launcher, and the Qt.
set(extra)
if(LAUNCHER)
  list(APPEND extra -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER})
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} --preset ${preset} -B ${BINARY_DIR} -DCRONOTASA_GTEST_SOURCE=${GTEST_SOURCE}
          -DCRONOTASA_WERROR=${WERROR} ${qt_options} ${extra}
  WORKING_DIRECTORY ${SOURCE_DIR}
  OUTPUT_QUIET
  RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring the MinGW-w64 cross build failed")
endif()
file(WRITE ${made_with} "${preset}")
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --target ${targets} RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "building the MinGW-w64 cross build failed")
endif()
