// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Los adaptadores del sistema operativo para el que se compila.
#ifdef _WIN32
#include "disco_windows.h"
using DiscoDelSistema = DiscoWindows;
#else
#include "disco_posix.h"
using DiscoDelSistema = DiscoPosix;
#endif
