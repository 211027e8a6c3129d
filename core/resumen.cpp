// SPDX-License-Identifier: GPL-3.0-or-later
#include "resumen.h"

#include "numero.h"

ResumenGasto ResumirGastos(std::span<const RegistroSesion> filas, FechaHora ahora) {
  ResumenGasto resumen;
  for (const RegistroSesion& fila : filas) {
    const float importe = ImporteMostrado(fila.Gasto);
    const int edad = DiasCalendario(fila.Comienzo, ahora);
    if (edad == 0) {
      resumen.sngGastoDiario += importe;
    } else if (edad < 7) {
      resumen.sngGastoSemanal += importe;
    } else if (edad < 30) {
      resumen.sngGastoMensual += importe;
    }
    resumen.sngGastoTotal += importe;
  }
  return resumen;
}
