// SPDX-License-Identifier: GPL-3.0-or-later
#include "resumen.h"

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

CifraGasto* Periodo(ResumenGasto& resumen, FechaHora comienzo, FechaHora ahora) {
  const int edad = DiasCalendario(comienzo, ahora);
  if (edad == 0) return &resumen.curGastoDiario;
  if (edad < 7) return &resumen.curGastoSemanal;
  if (edad < 30) return &resumen.curGastoMensual;
  return nullptr;
}

// Lo de todos los días: sumas de enteros sin más.
bool ResumirSinDesborde(std::span<const RegistroSesion> filas, FechaHora ahora, ResumenGasto& resumen) {
  if (filas.size() > kFilasSinVigilar) return false;
  for (const RegistroSesion& fila : filas) {
    const double centavos = static_cast<double>(fila.Gasto) * 100;
    if (!(std::fabs(centavos) <= kCentavosPorFila)) return false;
    // Como CentavosMostrados: sumar medio es exacto aquí, y la conversión trunca hacia el cero.
    const auto enteros = static_cast<std::int64_t>(centavos + std::copysign(0.5, centavos));
    if (CifraGasto* periodo = Periodo(resumen, fila.Comienzo, ahora)) periodo->centavos += enteros;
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
  if (ResumirSinDesborde(filas, ahora, resumen)) return resumen;
  // Importes enormes (un registro editado a mano): cada suma vigilada, y la aproximada al lado.
  resumen = ResumenGasto{};
  for (const RegistroSesion& fila : filas) {
    if (CifraGasto* periodo = Periodo(resumen, fila.Comienzo, ahora)) SumarImporte(*periodo, fila.Gasto);
    SumarImporte(resumen.curGastoTotal, fila.Gasto);
  }
  return resumen;
}

std::string TextoCifra(const CifraGasto& cifra, const Regional& regional) {
  if (cifra.exacta) return "$ " + regional.TextoCentavos(cifra.centavos);
  // Tanto no cabe en centavos enteros: lo más cercano que se puede mostrar.
  return "$ " + regional.TextoImporte(static_cast<float>(cifra.aproximada / 100));
}
