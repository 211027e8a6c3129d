// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "fecha.h"
#include "registro.h"
#include "resumen.h"

// Los meses y los días que muestra el gráfico de gastos, contando el actual.
constexpr std::size_t kMesesDelGrafico = 12;
constexpr std::size_t kDiasDelGrafico = 30;

// Una barra del gráfico: lo gastado en las conexiones que empezaron en un mes o un día.
struct BarraGasto {
  std::chrono::local_days desde{};  // el primer día del mes, o el día
  CifraGasto cifra;                 // sumada como las cifras del informe
  std::size_t conexiones = 0;

  friend bool operator==(const BarraGasto&, const BarraGasto&) = default;
};

struct GraficoGastos {
  std::vector<BarraGasto> meses;  // kMesesDelGrafico, del más viejo al actual
  std::vector<BarraGasto> dias;   // kDiasDelGrafico, del más viejo a hoy
};

// Las barras de los últimos meses y días hasta hoy, con todos los períodos aunque estén vacíos.
// Una fila cuenta en el mes y el día en que empezó; las de días que todavía no llegaron (un reloj
// que estaba adelantado) no cuentan en ninguno.
GraficoGastos GraficarGastos(std::span<const RegistroSesion> filas, FechaHora ahora);

// Lo que se dice cuando la parte del programa que dibuja el gráfico (una biblioteca aparte, que se
// carga la primera vez que se lo abre) falta o no se puede cargar: `ruta` es la que se buscó.
std::string AvisoGraficoNoDisponible(const std::string& ruta, bool existe);
