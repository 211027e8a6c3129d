#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# La herramienta de prueba de Windows de la compilación cruzada es un ejecutable PE de verdad que toma
# las tres funciones de marcado de wininet.dll y escribe por Win32, no por algún sustituto.
set -euo pipefail
exe=$1
objdump=$(command -v x86_64-w64-mingw32-objdump || true)
[[ -n $objdump ]] || { echo "falta x86_64-w64-mingw32-objdump (binutils-mingw-w64-x86-64)" >&2; exit 77; }
[[ -f $exe ]] || { echo "no se construyó $exe (véase wine_build)" >&2; exit 77; }
imports=$("$objdump" -p "$exe")
for f in InternetAutodial InternetGetConnectedState InternetAutodialHangup CreateFileW FlushFileBuffers; do
  grep -qw "$f" <<<"$imports" || { echo "$exe no importa $f" >&2; exit 1; }
done
grep -qi 'DLL Name: WININET.dll' <<<"$imports" || { echo "$exe no importa wininet.dll" >&2; exit 1; }
echo "$(wc -c <"$exe") bytes; importa las funciones de marcado de wininet y las de archivos de Win32"
