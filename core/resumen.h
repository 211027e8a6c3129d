// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "fecha.h"
#include "registro.h"

class Regional;

// Una cifra del informe: la suma exacta, en centavos enteros, de los importes que muestran sus filas.
// Si la suma no cabe en 64 bits (más de 92 billones) deja de ser exacta y queda en `aproximada`.
struct CifraGasto {
  std::int64_t centavos = 0;
  bool exacta = true;
  double aproximada = 0;  // en centavos; la misma suma en double, siempre

  friend bool operator==(const CifraGasto&, const CifraGasto&) = default;
};

struct ResumenGasto {
  CifraGasto curGastoDiario;
  CifraGasto curGastoSemanal;
  CifraGasto curGastoMensual;
  CifraGasto curGastoTotal;

  friend bool operator==(const ResumenGasto&, const ResumenGasto&) = default;
};

// Suma a la cifra un importe tal como se muestra, con dos decimales, vigilando que no se pase.
void SumarImporte(CifraGasto& cifra, float importe);

// Las cifras del informe: cada fila suma su importe tal como se muestra, con dos decimales.
ResumenGasto ResumirGastos(std::span<const RegistroSesion> filas, FechaHora ahora);

// "$ " y la cifra con la configuración regional, como los importes de las filas.
std::string TextoCifra(const CifraGasto& cifra, const Regional& regional);
