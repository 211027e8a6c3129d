// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// El lector de números de los archivos, en línea: el de activity.log lo llama una vez por registro,
// millones de veces, y el optional de LeerDecimalArchivoEn vuelve por la memoria.

#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <system_error>

#include "cifras.h"

namespace decimal_archivo {

inline bool EsCifra(char c) { return static_cast<unsigned>(c - '0') <= 9; }

inline constexpr std::uint64_t kPotenciasEnteras[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Las cifras enteras y las decimales de [p, fin) de a ocho bytes, como el bucle de una por vez:
// la misma mantisa (desbordada igual pasadas las 19 cifras) y las mismas cuentas. Con menos de 24
// bytes por delante, o más de 7 cifras enteras o 15 decimales, no lee nada y devuelve falso.
inline bool CifrasDeAOcho(const char*& p, const char* fin, std::uint64_t& mantisa, std::size_t& cifras,
                          std::size_t& decimales) {
  if (fin - p < 24) return false;
  const char* q = p;
  std::uint64_t x = CargarOcho(q);
  const unsigned enteras = CifrasSeguidas(x);
  if (enteras == 8) return false;
  std::uint64_t valor = ValorDeCifras(x, enteras);
  q += enteras;
  unsigned fraccion = 0;
  if (*q == '.') {
    ++q;
    x = CargarOcho(q);
    fraccion = CifrasSeguidas(x);
    valor = valor * kPotenciasEnteras[fraccion] + ValorDeCifras(x, fraccion);
    q += fraccion;
    if (fraccion == 8) {
      // Una fracción de ocho cifras puede seguir en los ocho bytes siguientes.
      x = CargarOcho(q);
      const unsigned mas = CifrasSeguidas(x);
      if (mas == 8) return false;
      valor = valor * kPotenciasEnteras[mas] + ValorDeCifras(x, mas);
      q += mas;
      fraccion += mas;
    }
  }
  p = q;
  mantisa = valor;
  decimales = fraccion;
  cifras = enteras + fraccion;
  return true;
}

// El float de mantisa / 10^decimales, de un número sin exponente de `cifras` cifras, sin
// from_chars; falso en los casos, rarísimos, que solo from_chars decide bien.
inline bool FloatDeMantisa(std::uint64_t mantisa, std::size_t cifras, std::size_t decimales, float& valor) {
  constexpr std::uint64_t kSobrantes = (std::uint64_t{1} << 29) - 1;  // los bits de double que float no tiene
  constexpr std::uint64_t kMedio = std::uint64_t{1} << 28;            // justo entre dos floats
  if (cifras > 19) return false;
  if (mantisa <= (std::uint64_t{1} << 53) && decimales <= 22) {
    // Multiplicar por la inversa en double se aparta del cociente exacto a lo sumo dos unidades del
    // último bit; lejos de la mitad entre dos floats, redondear el producto da el mismo float que
    // las divisiones de abajo, y no espera lo que tarda una división.
    static constexpr double kInversas[] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                           1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                           1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};
    const double producto = static_cast<double>(mantisa) * kInversas[decimales];
    if ((std::bit_cast<std::uint64_t>(producto) & kSobrantes) - (kMedio - 8) > 16) {
      valor = static_cast<float>(producto);
      return true;
    }
  }
  if (mantisa <= (std::uint32_t{1} << 24) && decimales <= 10) {
    // La mantisa y la potencia de diez son exactas en float, y una sola división IEEE da el
    // float más cercano: lo mismo que from_chars, sin su costo.
    static constexpr float kPotencias[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    valor = static_cast<float>(mantisa) / kPotencias[decimales];
    return true;
  }
  if (mantisa <= (std::uint64_t{1} << 53) && decimales <= 22) {
    // Lo que escribe el programa llega a nueve cifras («0.087500006»). En double la división
    // está bien redondeada, y pasarla a float también salvo que caiga justo en medio de dos
    // floats: ese caso, rarísimo, lo decide from_chars.
    static constexpr double kPotencias[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const double doble = static_cast<double>(mantisa) / kPotencias[decimales];
    if ((std::bit_cast<std::uint64_t>(doble) & kSobrantes) != kMedio) {
      valor = static_cast<float>(doble);
      return true;
    }
  }
  return false;
}

}  // namespace decimal_archivo

// Lo que hace LeerDecimalArchivoEn, con el valor en `leido`. Devuelve si había un número; si no, no
// toca nada.
inline bool LeerDecimalArchivoEn(const char*& cursor, const char* const fin, float& leido) {
  // from_chars aceptaría también "inf", "nan" y hexadecimales: se admite solo la forma decimal.
  const char* p = cursor;
  bool negativo = false;
  if (p < fin && (*p == '-' || *p == '+')) negativo = *p++ == '-';
  const char* const inicio = p;
  // Con más de 19 cifras la mantisa se desborda, pero entonces no se usa.
  std::uint64_t mantisa = 0;
  std::size_t cifras = 0;
  std::size_t decimales = 0;
  if (!decimal_archivo::CifrasDeAOcho(p, fin, mantisa, cifras, decimales)) {
    p = inicio;
    while (p < fin && decimal_archivo::EsCifra(*p)) mantisa = mantisa * 10 + static_cast<std::uint64_t>(*p++ - '0');
    cifras = static_cast<std::size_t>(p - inicio);
    if (p < fin && *p == '.') {
      const char* const fraccion = ++p;
      while (p < fin && decimal_archivo::EsCifra(*p)) mantisa = mantisa * 10 + static_cast<std::uint64_t>(*p++ - '0');
      decimales = static_cast<std::size_t>(p - fraccion);
      cifras += decimales;
    }
  }
  if (cifras == 0) return false;
  bool exponente = false;
  if (p < fin && (*p == 'e' || *p == 'E')) {
    exponente = true;
    ++p;
    if (p < fin && (*p == '-' || *p == '+')) ++p;
    const char* const cifrasExponente = p;
    while (p < fin && decimal_archivo::EsCifra(*p)) ++p;
    if (p == cifrasExponente) return false;
  }
  const char* const final = p;

  float valor = 0;
  const bool listo = !exponente && decimal_archivo::FloatDeMantisa(mantisa, cifras, decimales, valor);
  if (!listo) {
    const auto r = std::from_chars(inicio, final, valor);
    if (r.ec != std::errc{} || r.ptr != final || !std::isfinite(valor)) return false;
  }
  cursor = final;
  leido = negativo ? -valor : valor;
  return true;
}
