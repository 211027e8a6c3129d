# SPDX-License-Identifier: GPL-3.0-or-later
# The core must build from the standard library alone: every <header> it includes must be a
# standard C++ header, every "header" one of its own.
set(CRONOTASA_STD_HEADERS
  algorithm any array atomic bit bitset cassert cctype cerrno cfloat charconv chrono cinttypes
  climits clocale cmath compare concepts cstddef cstdint cstdio cstdlib cstring ctime deque
  exception filesystem format fstream functional initializer_list iomanip ios iosfwd iostream
  istream iterator limits list locale map memory memory_resource new numbers numeric optional
  ostream queue random ranges ratio regex set source_location span sstream stdexcept
  string string_view system_error thread tuple type_traits typeinfo unordered_map unordered_set utility
  variant vector version)

function(cronotasa_check_core_includes core_dir)
  file(GLOB_RECURSE sources "${core_dir}/*.h" "${core_dir}/*.cpp")
  set(problems "")
  foreach(src IN LISTS sources)
    file(STRINGS "${src}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(line MATCHES "<([^>]+)>")
        list(FIND CRONOTASA_STD_HEADERS "${CMAKE_MATCH_1}" found)
        if(found EQUAL -1)
          string(APPEND problems "\n  ${src}: <${CMAKE_MATCH_1}> is not a standard C++ header")
        endif()
      elseif(line MATCHES "\"([^\"]+)\"")
        if(NOT EXISTS "${core_dir}/${CMAKE_MATCH_1}")
          string(APPEND problems "\n  ${src}: \"${CMAKE_MATCH_1}\" is not a file of core/")
        endif()
      endif()
    endforeach()
  endforeach()
  if(problems)
    message(FATAL_ERROR "core/ may only include the standard library and itself:${problems}")
  endif()
endfunction()

# Run as a script (cmake -DCORE_DIR=... -P CoreIncludes.cmake) for the test of the same rule.
if(CMAKE_SCRIPT_MODE_FILE AND CORE_DIR)
  cronotasa_check_core_includes("${CORE_DIR}")
endif()
