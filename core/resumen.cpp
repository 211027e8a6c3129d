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

// Lo de todos los días: sumas de enteros sin más; falso si una fila no se puede sumar así.
bool SumarSinDesborde(std::span<const RegistroSesion> filas, const Limites& limites, ResumenGasto& resumen) {
  for (const RegistroSesion& fila : filas) {
    const double centavos = static_cast<double>(fila.Gasto) * 100;
    if (!(std::fabs(centavos) <= kCentavosPorFila)) return false;
    // Como CentavosMostrados: sumar medio es exacto aquí, y la conversión trunca hacia el cero.
    const auto enteros = static_cast<std::int64_t>(centavos + std::copysign(0.5, centavos));
    if (CifraGasto* periodo = Periodo(resumen, fila.Comienzo, limites)) periodo->centavos += enteros;
    resumen.curGastoTotal.centavos += enteros;
  }
  return true;
}

bool ResumirSinDesborde(std::span<const RegistroSesion> primeras, std::span<const RegistroSesion> siguientes,
                        const Limites& limites, ResumenGasto& resumen) {
  if (primeras.size() > kFilasSinVigilar || siguientes.size() > kFilasSinVigilar - primeras.size()) return false;
  if (!SumarSinDesborde(primeras, limites, resumen) || !SumarSinDesborde(siguientes, limites, resumen)) return false;
  for (CifraGasto* cifra :
       {&resumen.curGastoDiario, &resumen.curGastoSemanal, &resumen.curGastoMensual, &resumen.curGastoTotal}) {
    cifra->aproximada = static_cast<double>(cifra->centavos);
  }
  return true;
}

}  // namespace

void SumaAncha::SumarMagnitud(std::uint64_t valor, int desplazamiento, bool negativo) {
  // valor << desplazamiento, en partes de 32 bits; restar es sumar el complemento a dos.
  std::array<std::uint32_t, 8> sumando{};
  const auto parte = static_cast<std::size_t>(desplazamiento / 32);
  const int bits = desplazamiento % 32;
  const std::uint64_t bajo = valor << bits;
  const std::uint64_t alto = bits == 0 ? 0 : valor >> (64 - bits);
  const std::uint64_t trozos[3] = {bajo & 0xFFFFFFFFu, bajo >> 32, alto};
  for (std::size_t i = 0; i < 3 && parte + i < sumando.size(); ++i) {
    sumando[parte + i] = static_cast<std::uint32_t>(trozos[i]);
  }
  if (negativo) {
    std::uint64_t acarreo = 1;
    for (std::uint32_t& p : sumando) {
      acarreo += static_cast<std::uint32_t>(~p);
      p = static_cast<std::uint32_t>(acarreo);
      acarreo >>= 32;
    }
  }
  std::uint64_t acarreo = 0;
  for (std::size_t i = 0; i < partes_.size(); ++i) {
    acarreo += std::uint64_t{partes_[i]} + sumando[i];
    partes_[i] = static_cast<std::uint32_t>(acarreo);
    acarreo >>= 32;
  }
}

void SumaAncha::Sumar(std::int64_t centavos) {
  const bool negativo = centavos < 0;
  SumarMagnitud(negativo ? 0 - static_cast<std::uint64_t>(centavos) : static_cast<std::uint64_t>(centavos), 0,
                negativo);
}

void SumaAncha::SumarImporte(float importe) {
  if (const std::optional<std::int64_t> centavos = CentavosMostrados(importe)) {
    Sumar(*centavos);
    return;
  }
  if (!std::isfinite(importe)) return;
  // Tan grande es entero: su mantisa de 24 bits por una potencia de dos. Por 100, los centavos
  // exactos (la mantisa por 100 cabe en 31 bits).
  int exponente = 0;
  const float fraccion = std::frexp(std::fabs(importe), &exponente);
  const auto mantisa = static_cast<std::uint64_t>(std::ldexp(fraccion, 24));
  SumarMagnitud(mantisa * 100, exponente - 24, importe < 0);
}

void SumaAncha::Sumar(const SumaAncha& otra) {
  std::uint64_t acarreo = 0;
  for (std::size_t i = 0; i < partes_.size(); ++i) {
    acarreo += std::uint64_t{partes_[i]} + otra.partes_[i];
    partes_[i] = static_cast<std::uint32_t>(acarreo);
    acarreo >>= 32;
  }
}

std::string SumaAncha::Cifras() const {
  std::array<std::uint32_t, 8> resto = partes_;
  if (Negativa()) {
    std::uint64_t acarreo = 1;
    for (std::uint32_t& p : resto) {
      acarreo += static_cast<std::uint32_t>(~p);
      p = static_cast<std::uint32_t>(acarreo);
      acarreo >>= 32;
    }
  }
  // De a nueve cifras, dividiendo por mil millones desde la parte más alta.
  std::string cifras;
  for (;;) {
    std::uint64_t sobra = 0;
    bool quedan = false;
    for (std::size_t i = resto.size(); i-- > 0;) {
      const std::uint64_t actual = (sobra << 32) | resto[i];
      resto[i] = static_cast<std::uint32_t>(actual / 1000000000u);
      sobra = actual % 1000000000u;
      quedan = quedan || resto[i] != 0;
    }
    for (int i = 0; i < 9 && (quedan || sobra != 0 || cifras.empty()); ++i) {
      cifras.push_back(static_cast<char>('0' + sobra % 10));
      sobra /= 10;
    }
    if (!quedan) break;
  }
  while (cifras.size() > 1 && cifras.back() == '0') cifras.pop_back();
  return {cifras.rbegin(), cifras.rend()};
}

double SumaAncha::Aproximada() const {
  const bool negativa = Negativa();
  std::array<std::uint32_t, 8> magnitud = partes_;
  if (negativa) {
    std::uint64_t acarreo = 1;
    for (std::uint32_t& p : magnitud) {
      acarreo += static_cast<std::uint32_t>(~p);
      p = static_cast<std::uint32_t>(acarreo);
      acarreo >>= 32;
    }
  }
  double valor = 0;
  for (std::size_t i = magnitud.size(); i-- > 0;) valor = valor * 4294967296.0 + magnitud[i];
  return negativa ? -valor : valor;
}

void SumarImporte(CifraGasto& cifra, float importe) {
  const std::optional<std::int64_t> centavos = CentavosMostrados(importe);
  cifra.aproximada += centavos ? static_cast<double>(*centavos) : static_cast<double>(importe) * 100;
  constexpr std::int64_t kMaximo = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMinimo = std::numeric_limits<std::int64_t>::min();
  if (cifra.cabeEn64) {
    if (centavos && !(*centavos > 0 && cifra.centavos > kMaximo - *centavos) &&
        !(*centavos < 0 && cifra.centavos < kMinimo - *centavos)) {
      cifra.centavos += *centavos;
      return;
    }
    // Se pasa de 64 bits: lo sumado hasta aquí sigue en la suma ancha.
    cifra.cabeEn64 = false;
    cifra.ancha.Sumar(cifra.centavos);
    cifra.centavos = 0;
  }
  cifra.ancha.SumarImporte(importe);
}

void SumarCifra(CifraGasto& cifra, const CifraGasto& otra) {
  cifra.aproximada += otra.aproximada;
  constexpr std::int64_t kMaximo = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMinimo = std::numeric_limits<std::int64_t>::min();
  const std::int64_t centavos = otra.centavos;
  if (cifra.cabeEn64 && otra.cabeEn64 && !(centavos > 0 && cifra.centavos > kMaximo - centavos) &&
      !(centavos < 0 && cifra.centavos < kMinimo - centavos)) {
    cifra.centavos += centavos;
    return;
  }
  if (cifra.cabeEn64) {
    cifra.cabeEn64 = false;
    cifra.ancha.Sumar(cifra.centavos);
    cifra.centavos = 0;
  }
  if (otra.cabeEn64) {
    cifra.ancha.Sumar(otra.centavos);
  } else {
    cifra.ancha.Sumar(otra.ancha);
  }
}

ResumenGasto ResumirGastos(std::span<const RegistroSesion> filas, FechaHora ahora) {
  return ResumirGastos(filas, {}, ahora);
}

ResumenGasto ResumirGastos(std::span<const RegistroSesion> primeras, std::span<const RegistroSesion> siguientes,
                           FechaHora ahora) {
  ResumenGasto resumen;
  const Limites limites(ahora);
  if (ResumirSinDesborde(primeras, siguientes, limites, resumen)) return resumen;
  // Importes enormes (un registro editado a mano): cada suma vigilada, y la aproximada al lado.
  resumen = ResumenGasto{};
  for (const std::span<const RegistroSesion> filas : {primeras, siguientes}) {
    for (const RegistroSesion& fila : filas) {
      if (CifraGasto* periodo = Periodo(resumen, fila.Comienzo, limites)) SumarImporte(*periodo, fila.Gasto);
      SumarImporte(resumen.curGastoTotal, fila.Gasto);
    }
  }
  return resumen;
}

std::string TextoCifra(const CifraGasto& cifra, const Regional& regional) {
  if (cifra.cabeEn64) return "$ " + regional.TextoCentavos(cifra.centavos);
  return "$ " + regional.TextoCentavosEnCifras(cifra.ancha.Cifras(), cifra.ancha.Negativa());
}
