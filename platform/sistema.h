// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// El único lugar que elige los adaptadores de cada sistema operativo (platform/CMakeLists.txt
// compila los que nombra). Cada uno se construye igual en todos:
//   DiscoDelSistema disco;
//   MarcadoDelSistema marcado(dialogos, progreso);
//   SenalesDelSistema senales(padre);   // emite Recibida(int) cuando el sistema pide terminar
// y si las rutas de sus archivos distinguen mayúsculas (kMayusculasEnRutas).
#include <qnamespace.h>

#include "disco_del_sistema.h"

#ifdef _WIN32
#include "marcado_wininet.h"
#include "senales_windows.h"
using MarcadoDelSistema = MarcadoWininet;
using SenalesDelSistema = SenalesWindows;
inline constexpr Qt::CaseSensitivity kMayusculasEnRutas = Qt::CaseInsensitive;
#else
#include "marcado_nm.h"
#include "senales_posix.h"
using MarcadoDelSistema = MarcadoNetworkManager;
using SenalesDelSistema = SenalesPosix;
inline constexpr Qt::CaseSensitivity kMayusculasEnRutas = Qt::CaseSensitive;
#endif
