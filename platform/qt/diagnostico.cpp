// SPDX-License-Identifier: GPL-3.0-or-later
#include "diagnostico.h"

// Desde QtCriticalMsg: nada de esto sale a la consola si no se lo pide.
Q_LOGGING_CATEGORY(lcMarcado, "cronotasa.marcado", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcLinea, "cronotasa.linea", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcRegistro, "cronotasa.registro", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcCopia, "cronotasa.copia", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcTraducciones, "cronotasa.traducciones", QtCriticalMsg)
