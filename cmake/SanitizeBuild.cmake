# SPDX-License-Identifier: GPL-3.0-or-later
# Configures the sanitizer tree with the "sanitize" preset of CMakePresets.json, with this build's
# compiler and compiler launcher, and builds just the programs labelled "sanitized". Configured on
# every run, so that a tree made by hand with the same preset (build/sanitize) is the same tree.
set(extra)
if(LAUNCHER)
  list(APPEND extra -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER})
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} --preset sanitize -B ${BINARY_DIR} -DCMAKE_CXX_COMPILER=${CXX} ${extra}
  WORKING_DIRECTORY ${SOURCE_DIR}
  OUTPUT_QUIET
  RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring the sanitizer build failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --target sanitized_suite RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "building the sanitizer build failed")
endif()
