// SPDX-License-Identifier: GPL-3.0-or-later
#include "resumen.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

#include "numero.h"
#include "puertos.h"

namespace {

// Hasta aquí por fila (unos 11 mil millones) y con no más de 2^22 filas, la suma no puede pasarse
// de 64 bits: no hace falta vigilar cada una.
constexpr double kCentavosPorFila = 1099511627776.0;  // 2^40
constexpr std::size_t kFilasSinVigilar = std::size_t{1} << 22;

// Dónde empiezan los días que decide cada período, contados desde hoy: comparar cada comienzo con
// ellos da lo mismo que contar sus días calendario (de hoy, menos de 7, menos de 30; uno de un día
// por venir, con días negativos, cuenta en la semana), sin dividir por fila.
struct Limites {
  FechaHora manana, hoy, semana, mes;
  explicit Limites(FechaHora ahora)
      : manana(std::chrono::floor<std::chrono::days>(ahora) + std::chrono::days{1}),
        hoy(std::chrono::floor<std::chrono::days>(ahora)),
        semana(hoy - std::chrono::days{6}),
        mes(hoy - std::chrono::days{29}) {}
};

CifraGasto* Periodo(ResumenGasto& resumen, FechaHora comienzo, const Limites& limites) {
  if (comienzo >= limites.manana) return &resumen.curGastoSemanal;
  if (comienzo >= limites.hoy) return &resumen.curGastoDiario;
  if (comienzo >= limites.semana) return &resumen.curGastoSemanal;
  if (comienzo >= limites.mes) return &resumen.curGastoMensual;
  return nullptr;
}

// Lo de todos los días: sumas de enteros sin más.
bool ResumirSinDesborde(std::span<const RegistroSesion> filas, const Limites& limites, ResumenGasto& resumen) {
  if (filas.size() > kFilasSinVigilar) return false;
  for (const RegistroSesion& fila : filas) {
    const double centavos = static_cast<double>(fila.Gasto) * 100;
    if (!(std::fabs(centavos) <= kCentavosPorFila)) return false;
    // Como CentavosMostrados: sumar medio es exacto aquí, y la conversión trunca hacia el cero.
    const auto enteros = static_cast<std::int64_t>(centavos + std::copysign(0.5, centavos));
    if (CifraGasto* periodo = Periodo(resumen, fila.Comienzo, limites)) periodo->centavos += enteros;
    resumen.curGastoTotal.centavos += enteros;
  }
  for (CifraGasto* cifra :
       {&resumen.curGastoDiario, &resumen.curGastoSemanal, &resumen.curGastoMensual, &resumen.curGastoTotal}) {
    cifra->aproximada = static_cast<double>(cifra->centavos);
  }
  return true;
}

}  // namespace

void SumarImporte(CifraGasto& cifra, float importe) {
  const std::optional<std::int64_t> centavos = CentavosMostrados(importe);
  cifra.aproximada += centavos ? static_cast<double>(*centavos) : static_cast<double>(importe) * 100;
  constexpr std::int64_t kMaximo = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMinimo = std::numeric_limits<std::int64_t>::min();
  if (!centavos || (*centavos > 0 && cifra.centavos > kMaximo - *centavos) ||
      (*centavos < 0 && cifra.centavos < kMinimo - *centavos)) {
    cifra.exacta = false;
    return;
  }
  if (cifra.exacta) cifra.centavos += *centavos;
}

ResumenGasto ResumirGastos(std::span<const RegistroSesion> filas, FechaHora ahora) {
  ResumenGasto resumen;
  const Limites limites(ahora);
  if (ResumirSinDesborde(filas, limites, resumen)) return resumen;
  // Importes enormes (un registro editado a mano): cada suma vigilada, y la aproximada al lado.
  resumen = ResumenGasto{};
  for (const RegistroSesion& fila : filas) {
    if (CifraGasto* periodo = Periodo(resumen, fila.Comienzo, limites)) SumarImporte(*periodo, fila.Gasto);
    SumarImporte(resumen.curGastoTotal, fila.Gasto);
  }
  return resumen;
}

std::string TextoCifra(const CifraGasto& cifra, const Regional& regional) {
  if (cifra.exacta) return "$ " + regional.TextoCentavos(cifra.centavos);
  // Tanto no cabe en centavos enteros: lo más cercano que se puede mostrar.
  return "$ " + regional.TextoImporte(static_cast<float>(cifra.aproximada / 100));
}
