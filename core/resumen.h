// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>

#include "fecha.h"
#include "registro.h"

struct ResumenGasto {
  float sngGastoDiario = 0;
  float sngGastoSemanal = 0;
  float sngGastoMensual = 0;
  float sngGastoTotal = 0;
};

// Las cifras del informe: cada fila suma su importe tal como se muestra, con dos decimales.
ResumenGasto ResumirGastos(std::span<const RegistroSesion> filas, FechaHora ahora);
