# SPDX-License-Identifier: GPL-3.0-or-later
# The MinGW-w64 cross toolchain of mingw-w64.cmake, with a Qt for the same target that lives outside
# the MinGW-w64 root (the static one of scripts/qt-mingw, given as CMAKE_PREFIX_PATH): its folder is
# searched as a root of its own, so that find_package finds Qt there and nothing of the host.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
