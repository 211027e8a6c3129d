// SPDX-License-Identifier: GPL-3.0-or-later
#include "grafico.h"

#include <algorithm>

namespace {

using std::chrono::days;
using std::chrono::local_days;
using std::chrono::months;
using std::chrono::year_month;
using std::chrono::year_month_day;

local_days PrimerDia(year_month mes) { return local_days{mes / 1}; }

}  // namespace

GraficoGastos GraficarGastos(std::span<const RegistroSesion> filas, FechaHora ahora) {
  const local_days hoy = floor<days>(ahora);
  const year_month_day fecha{hoy};
  const year_month esteMes = fecha.year() / fecha.month();

  GraficoGastos grafico;
  grafico.meses.resize(kMesesDelGrafico);
  for (std::size_t i = 0; i < kMesesDelGrafico; ++i) {
    grafico.meses[i].desde = PrimerDia(esteMes - months{static_cast<int>(kMesesDelGrafico - 1 - i)});
  }
  grafico.dias.resize(kDiasDelGrafico);
  for (std::size_t i = 0; i < kDiasDelGrafico; ++i) {
    grafico.dias[i].desde = hoy - days{static_cast<int>(kDiasDelGrafico - 1 - i)};
  }

  // Las filas están casi siempre en orden: el mes de la anterior se prueba antes de buscarlo.
  const local_days primerDiaDeLosMeses = grafico.meses.front().desde;
  const local_days primerDiaDeLosDias = grafico.dias.front().desde;
  std::size_t mes = 0;
  for (const RegistroSesion& fila : filas) {
    const local_days dia = floor<days>(fila.Comienzo);
    if (dia > hoy || dia < primerDiaDeLosMeses) continue;
    const bool enElMes =
        grafico.meses[mes].desde <= dia && (mes + 1 == kMesesDelGrafico || dia < grafico.meses[mes + 1].desde);
    if (!enElMes) {
      const auto siguiente = std::upper_bound(grafico.meses.begin(), grafico.meses.end(), dia,
                                              [](local_days d, const BarraGasto& barra) { return d < barra.desde; });
      mes = static_cast<std::size_t>(siguiente - grafico.meses.begin()) - 1;
    }
    SumarImporte(grafico.meses[mes].cifra, fila.Gasto);
    ++grafico.meses[mes].conexiones;
    if (dia >= primerDiaDeLosDias) {
      BarraGasto& barra = grafico.dias[static_cast<std::size_t>((dia - primerDiaDeLosDias).count())];
      SumarImporte(barra.cifra, fila.Gasto);
      ++barra.conexiones;
    }
  }
  return grafico;
}

std::string AvisoGraficoNoDisponible(const std::string& ruta, bool existe) {
  return "No se pudo abrir el gráfico de gastos: " +
         (existe ? "no se puede cargar " + ruta + "." : "falta " + ruta + ", que es parte del programa.");
}
