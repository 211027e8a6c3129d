#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-compiles the core and the Windows adapters with MinGW-w64 and links them against wininet,
# so the Windows build cannot rot on a machine without Windows. Exit 77 (skipped) without the compiler.
set -euo pipefail
src=$1
out=$2
cxx=$(command -v x86_64-w64-mingw32-g++-posix || command -v x86_64-w64-mingw32-g++ || true)
if [[ -z "$cxx" ]]; then
  echo "x86_64-w64-mingw32-g++ is not installed (Debian package g++-mingw-w64-x86-64)" >&2
  exit 77
fi
rm -rf "$out"
mkdir -p "$out"
flags=(-std=c++20 -Wall -Wextra -Wpedantic -Werror -I"$src/core" -I"$src/platform" -I"$src/platform/windows")
sources=("$src"/core/*.cpp "$src"/platform/windows/*.cpp "$src"/tests/platform/windows/adaptadores_windows.cpp)
pids=()
for f in "${sources[@]}"; do
  "$cxx" "${flags[@]}" -c "$f" -o "$out/$(basename "${f%.cpp}").o" &
  pids+=($!)
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
((status == 0)) || exit 1
"$cxx" "$out"/*.o -o "$out/adaptadores_windows.exe" -static -lwininet
# A real PE executable that imports the three dial-up functions from wininet.dll.
x86_64-w64-mingw32-objdump -p "$out/adaptadores_windows.exe" > "$out/imports.txt"
for f in InternetAutodial InternetGetConnectedState InternetAutodialHangup CreateFileW FlushFileBuffers; do
  grep -qw "$f" "$out/imports.txt" || { echo "$f is not imported by the executable" >&2; exit 1; }
done
grep -qi 'DLL Name: WININET.dll' "$out/imports.txt" || { echo "wininet.dll is not imported" >&2; exit 1; }
echo "cross-compiled $(wc -c < "$out/adaptadores_windows.exe") bytes"
