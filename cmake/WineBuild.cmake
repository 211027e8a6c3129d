# SPDX-License-Identifier: GPL-3.0-or-later
# Configures (once) and builds the MinGW-w64 cross tree with the programs that tests/wine/ runs
# under wine: the core's tests, the corpus test, the fault tests and the Windows adapters' tests.
# Without the cross compiler or GoogleTest's sources it prints "SKIPPED:" (the test is skipped).
find_program(MINGW_CXX x86_64-w64-mingw32-g++-posix)
if(NOT MINGW_CXX)
  message("SKIPPED: x86_64-w64-mingw32-g++-posix is not installed (Debian package g++-mingw-w64-x86-64-posix)")
  return()
endif()
if(NOT EXISTS ${GTEST_SOURCE}/CMakeLists.txt)
  message("SKIPPED: no GoogleTest sources in ${GTEST_SOURCE} (Debian package googletest)")
  return()
endif()
# The "wine" preset of CMakePresets.json, configured on every run, so that it follows the plain
# build's warnings-as-errors setting and compiler launcher.
set(extra)
if(LAUNCHER)
  list(APPEND extra -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER})
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} --preset wine -B ${BINARY_DIR} -DCRONOTASA_GTEST_SOURCE=${GTEST_SOURCE}
          -DCRONOTASA_WERROR=${WERROR} ${extra}
  WORKING_DIRECTORY ${SOURCE_DIR}
  OUTPUT_QUIET
  RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring the MinGW-w64 cross build failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --target wine_suite RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "building the MinGW-w64 cross build failed")
endif()
