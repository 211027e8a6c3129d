// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// El adaptador de archivos del sistema operativo para el que se compila (sin Qt: lo usan también
// las pruebas del núcleo). Los demás adaptadores se eligen en sistema.h.
#ifdef _WIN32
#include "disco_windows.h"
using DiscoDelSistema = DiscoWindows;
#else
#include "disco_posix.h"
using DiscoDelSistema = DiscoPosix;
#endif
