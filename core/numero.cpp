// SPDX-License-Identifier: GPL-3.0-or-later
#include "numero.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "decimal_archivo.h"

void AgregarDecimalArchivo(std::string& destino, float valor) {
  // La forma fija más corta que devuelve el mismo float: nunca exponente, ni en valores diminutos.
  char cifras[64];
  const auto r = std::to_chars(cifras, cifras + sizeof cifras, valor, std::chars_format::fixed);
  destino.append(cifras, r.ptr);
}

std::string TextoDecimalArchivo(float valor) {
  std::string texto;
  AgregarDecimalArchivo(texto, valor);
  return texto;
}

std::optional<float> LeerDecimalArchivo(std::string_view texto) {
  const char* p = texto.data();
  const char* const fin = p + texto.size();
  const auto valor = LeerDecimalArchivoEn(p, fin);
  if (!valor || p != fin) return std::nullopt;
  return valor;
}

std::optional<float> LeerDecimalArchivoEn(const char*& cursor, const char* const fin) {
  float valor = 0;
  if (!LeerDecimalArchivoEn(cursor, fin, valor)) return std::nullopt;
  return valor;
}

float ImporteMostrado(float importe) {
  const double valor = importe;
  if (!std::isfinite(valor)) return importe;
  // Un float tiene 24 bits: por 100 es exacto en double. Redondearlo (los empates lejos del cero,
  // como el formato regional) da justo los centavos que se muestran, y una sola división el mismo
  // double que leer de vuelta ese texto; sin escribirlo ni leerlo.
  return static_cast<float>(std::round(valor * 100) / 100);
}

std::optional<std::int64_t> CentavosMostrados(float importe) {
  // Por 100 es exacto en double (24 bits más 7); el empate, lejos del cero como al mostrarlo.
  const double centavos = static_cast<double>(importe) * 100;
  constexpr double kLimite = 9.2e18;  // un poco menos que 2^63
  if (!(std::fabs(centavos) < kLimite)) return std::nullopt;
  // Hasta 2^52 sumar medio es exacto y la conversión trunca hacia el cero; más allá ya es entero.
  constexpr double kEnteros = 4503599627370496.0;
  if (std::fabs(centavos) >= kEnteros) return static_cast<std::int64_t>(centavos);
  return static_cast<std::int64_t>(centavos + std::copysign(0.5, centavos));
}
