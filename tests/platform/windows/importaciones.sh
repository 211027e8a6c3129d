#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows test tool of the cross build is a real PE executable that takes the three dial-up
# functions from wininet.dll and writes through Win32, not through some stand-in.
set -euo pipefail
exe=$1
objdump=$(command -v x86_64-w64-mingw32-objdump || true)
[[ -n $objdump ]] || { echo "x86_64-w64-mingw32-objdump is not installed (binutils-mingw-w64-x86-64)" >&2; exit 77; }
[[ -f $exe ]] || { echo "$exe was not built (see wine_build)" >&2; exit 77; }
imports=$("$objdump" -p "$exe")
for f in InternetAutodial InternetGetConnectedState InternetAutodialHangup CreateFileW FlushFileBuffers; do
  grep -qw "$f" <<<"$imports" || { echo "$f is not imported by $exe" >&2; exit 1; }
done
grep -qi 'DLL Name: WININET.dll' <<<"$imports" || { echo "wininet.dll is not imported by $exe" >&2; exit 1; }
echo "$(wc -c <"$exe") bytes, imports the wininet dial-up functions and Win32 file calls"
