// SPDX-License-Identifier: GPL-3.0-or-later
#include "grafico.h"

#include <algorithm>

#include "puertos.h"

namespace {

using std::chrono::days;
using std::chrono::local_days;
using std::chrono::months;
using std::chrono::year_month;
using std::chrono::year_month_day;

// Groups connections by their starting date into monthly and daily bars, and puts those bars into
// words. GraficarGastos builds both series in one pass over the rows; the label, detail and
// description functions then work on one series or bar, and porMes must match the one they are
// given, since a bar holds only its first day. Regional writes the dates and amounts. The last
// functions choose the message for an empty chart, a reading problem or a chart that can't be
// opened.
local_days PrimerDia(year_month mes) { return local_days{mes / 1}; }

std::string TextoPeriodo(const BarraGasto& barra, bool porMes, bool abreviado, const Regional& regional) {
  const year_month_day fecha{barra.desde};
  return porMes ? regional.TextoMes(fecha.year() / fecha.month(), abreviado)
                : regional.TextoDia(barra.desde, abreviado);
}

// El total de las barras, como suman las cifras: exacto, quepa o no en 64 bits.
CifraGasto Total(std::span<const BarraGasto> barras) {
  CifraGasto total;
  for (const BarraGasto& barra : barras) SumarCifra(total, barra.cifra);
  return total;
}

// Serves only to compare bars: a double can round very large amounts, so the sums shown come from
// the CifraGasto itself.
double Alto(const CifraGasto& cifra) { return cifra.cabeEn64 ? static_cast<double>(cifra.centavos) : cifra.aproximada; }

}  // namespace

GraficoGastos GraficarGastos(std::span<const RegistroSesion> filas, FechaHora ahora) {
  const local_days hoy = floor<days>(ahora);
  const year_month_day fecha{hoy};
  const year_month esteMes = fecha.year() / fecha.month();

  GraficoGastos grafico;
  grafico.meses.resize(kMesesDelGrafico);
  for (std::size_t i = 0; i < kMesesDelGrafico; ++i) {
    // The subtraction is done on year and month, so it crosses the year by itself: in February
    // 2026 the first bar is March 2025 and the last one February 2026.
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
    // Beyond leaving out future and old rows, this keeps the indexes below in range. The thirty
    // days fit well inside the twelve months, so no row the daily bars need is lost here.
    if (dia > hoy || dia < primerDiaDeLosMeses) continue;
    // The last month has no following bar to mark its end; the test against hoy has already
    // bounded it.
    const bool enElMes =
        grafico.meses[mes].desde <= dia && (mes + 1 == kMesesDelGrafico || dia < grafico.meses[mes + 1].desde);
    if (!enElMes) {
      // Finds the first bar that starts after the day; the one before it contains the day. For the
      // current month the search returns end(), and subtracting one gives the last bar. It can't
      // return begin(), because earlier days were skipped above.
      const auto siguiente = std::upper_bound(grafico.meses.begin(), grafico.meses.end(), dia,
                                              [](local_days d, const BarraGasto& barra) { return d < barra.desde; });
      mes = static_cast<std::size_t>(siguiente - grafico.meses.begin()) - 1;
    }
    SumarImporte(grafico.meses[mes].cifra, fila.Gasto);
    ++grafico.meses[mes].conexiones;
    if (dia >= primerDiaDeLosDias) {
      // The distance in days is the index: 0 for the oldest bar and 29 for today.
      BarraGasto& barra = grafico.dias[static_cast<std::size_t>((dia - primerDiaDeLosDias).count())];
      SumarImporte(barra.cifra, fila.Gasto);
      ++barra.conexiones;
    }
  }
  return grafico;
}

std::string TextoConexiones(std::size_t conexiones) {
  if (conexiones == 0) return "sin conexiones";
  if (conexiones == 1) return "1 conexión";
  return std::to_string(conexiones) + " conexiones";
}

DetalleBarra DetallarBarra(const BarraGasto& barra, bool porMes, const Regional& regional) {
  return {TextoPeriodo(barra, porMes, false, regional),
          TextoCifra(barra.cifra, regional) + ", " + TextoConexiones(barra.conexiones)};
}

std::vector<EtiquetaBarra> EtiquetarBarras(std::span<const BarraGasto> barras, bool porMes, const Regional& regional) {
  std::vector<EtiquetaBarra> etiquetas;
  etiquetas.reserve(barras.size());
  for (std::size_t i = 0; i < barras.size(); ++i) {
    const year_month_day fecha{barras[i].desde};
    EtiquetaBarra etiqueta;
    if (porMes) {
      // «nov 2026»: el mes abreviado arriba y el año debajo, en enero y en la primera.
      const std::string mes = regional.TextoMes(fecha.year() / fecha.month(), true);
      // The cut is at the last blank, the one before the year. If there were none, substr would
      // take the whole text.
      const std::size_t blanco = mes.rfind(' ');
      etiqueta.arriba = mes.substr(0, blanco);
      if (i == 0 || fecha.month() == std::chrono::January)
        etiqueta.abajo = std::to_string(static_cast<int>(fecha.year()));
    } else {
      etiqueta.arriba = std::to_string(static_cast<unsigned>(fecha.day()));
      if (i == 0 || fecha.day() == std::chrono::day{1})
        etiqueta.abajo = regional.TextoMes(fecha.year() / fecha.month(), true);
    }
    etiquetas.push_back(std::move(etiqueta));
  }
  return etiquetas;
}

std::string DescribirGrafico(std::span<const BarraGasto> barras, bool porMes, const Regional& regional) {
  if (barras.empty()) return {};
  const std::string desde = TextoPeriodo(barras.front(), porMes, false, regional);
  const std::string hasta = TextoPeriodo(barras.back(), porMes, false, regional);
  std::string texto = porMes ? "Los últimos " + std::to_string(barras.size()) + " meses, de " + desde + " a " + hasta
                             : "Los últimos " + std::to_string(barras.size()) + " días, del " + desde + " al " + hasta;
  std::size_t conexiones = 0;
  for (const BarraGasto& barra : barras) conexiones += barra.conexiones;
  const CifraGasto total = Total(barras);
  // Leaves before looking for the highest bar, which would mean nothing when no period has
  // connections.
  if (conexiones == 0) return texto + ". Sin conexiones en ese período.";
  // La más alta; entre iguales, la más reciente.
  const BarraGasto* alta = &barras.front();
  for (const BarraGasto& barra : barras) {
    if (Alto(barra.cifra) >= Alto(alta->cifra)) alta = &barra;
  }
  texto += porMes ? ". El mes más alto: " : ". El día más alto: ";
  texto += TextoPeriodo(*alta, porMes, false, regional) + ", con " + TextoCifra(alta->cifra, regional);
  return texto + ". En total: " + TextoCifra(total, regional) + " en " + TextoConexiones(conexiones) + ".";
}

std::string RenglonDelGrafico(const LecturaRegistros& lectura, bool hayFilas, const GraficoGastos& grafico) {
  const bool leido = !lectura.demasiadoGrande && !lectura.sinMemoria && lectura.error.empty();
  // A failed or partial reading can't prove that there were no connections, so nothing is claimed
  // about them.
  if (!leido || lectura.lineasIlegibles > 0) return {};
  if (!hayFilas) return "Todavía no hay conexiones registradas: cada conexión que cueste algo aparecerá aquí.";
  // Looking at the months is enough: a row counted in a day was also counted in its month.
  for (const BarraGasto& barra : grafico.meses) {
    if (barra.conexiones > 0) return {};
  }
  return "No hubo conexiones en los últimos " + std::to_string(grafico.meses.size()) + " meses.";
}

std::string AvisoDelGrafico(const LecturaRegistros& lectura, bool hayFilas) {
  if (lectura.falta) return {};
  return AvisoDeLectura(lectura, hayFilas, "el gráfico");
}

std::string AvisoGraficoNoDisponible(const std::string& ruta, bool existe) {
  return "No se pudo abrir el gráfico de gastos: " +
         (existe ? "no se puede cargar " + ruta + "." : "falta " + ruta + ", que es parte del programa.");
}
