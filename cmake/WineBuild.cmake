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
  set(qt_options -DCMAKE_TOOLCHAIN_FILE=${SOURCE_DIR}/cmake/mingw-w64-qt.cmake -DCMAKE_PREFIX_PATH=${qt_prefix}
                 -DCRONOTASA_QT=ON -DCRONOTASA_CHART=OFF)
  set(targets wine_suite wine_qt_suite)
  file(REMOVE ${absent})
else()
  if("$ENV{CI}" STREQUAL "true")
    message(FATAL_ERROR "${qt_missing}In CI the static Qt for MinGW-w64 must be there: .ci/run builds it with scripts/qt-mingw")
  endif()
  set(qt_options -DCMAKE_TOOLCHAIN_FILE=${SOURCE_DIR}/cmake/mingw-w64.cmake -DCRONOTASA_QT=OFF)
  set(targets wine_suite)
  file(MAKE_DIRECTORY ${BINARY_DIR})
  file(WRITE ${absent} "${qt_missing}")
endif()
# A toolchain is read only when a tree is first configured: a tree made with the other one (with or
# without Qt) starts again. toolchain.txt names the one it was made with.
list(GET qt_options 0 toolchain)
set(made_with ${BINARY_DIR}/toolchain.txt)
if(EXISTS ${made_with})
  file(READ ${made_with} cached)
endif()
if(NOT "${cached}" STREQUAL "${toolchain}")
  file(REMOVE ${BINARY_DIR}/CMakeCache.txt)
  file(REMOVE_RECURSE ${BINARY_DIR}/CMakeFiles)
endif()
# Configured on every run, so that it follows the plain build's warnings-as-errors setting and the Qt.
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
          ${qt_options}
          -DCRONOTASA_GTEST_SOURCE=${GTEST_SOURCE} -DCRONOTASA_WERROR=${WERROR}
  OUTPUT_QUIET
  RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring the MinGW-w64 cross build failed")
endif()
file(WRITE ${made_with} "${toolchain}")
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --target ${targets} RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "building the MinGW-w64 cross build failed")
endif()
