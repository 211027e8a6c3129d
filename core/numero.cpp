// SPDX-License-Identifier: GPL-3.0-or-later
#include "numero.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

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

namespace {

inline bool EsCifra(char c) { return static_cast<unsigned>(c - '0') <= 9; }

}  // namespace

std::optional<float> LeerDecimalArchivo(std::string_view texto) {
  const char* p = texto.data();
  const char* const fin = p + texto.size();
  const auto valor = LeerDecimalArchivoEn(p, fin);
  if (!valor || p != fin) return std::nullopt;
  return valor;
}

std::optional<float> LeerDecimalArchivoEn(const char*& cursor, const char* const fin) {
  // from_chars aceptaría también "inf", "nan" y hexadecimales: se admite solo la forma decimal.
  const char* p = cursor;
  bool negativo = false;
  if (p < fin && (*p == '-' || *p == '+')) negativo = *p++ == '-';
  const char* const inicio = p;
  // Con más de 19 cifras la mantisa se desborda, pero entonces no se usa.
  uint64_t mantisa = 0;
  while (p < fin && EsCifra(*p)) mantisa = mantisa * 10 + static_cast<uint64_t>(*p++ - '0');
  std::size_t cifras = static_cast<std::size_t>(p - inicio);
  std::size_t decimales = 0;
  if (p < fin && *p == '.') {
    const char* const fraccion = ++p;
    while (p < fin && EsCifra(*p)) mantisa = mantisa * 10 + static_cast<uint64_t>(*p++ - '0');
    decimales = static_cast<std::size_t>(p - fraccion);
    cifras += decimales;
  }
  if (cifras == 0) return std::nullopt;
  bool exponente = false;
  if (p < fin && (*p == 'e' || *p == 'E')) {
    exponente = true;
    ++p;
    if (p < fin && (*p == '-' || *p == '+')) ++p;
    const char* const cifrasExponente = p;
    while (p < fin && EsCifra(*p)) ++p;
    if (p == cifrasExponente) return std::nullopt;
  }
  const char* const final = p;

  float valor = 0;
  bool listo = false;
  if (!exponente && cifras <= 19) {
    if (mantisa <= (uint32_t{1} << 24) && decimales <= 10) {
      // La mantisa y la potencia de diez son exactas en float, y una sola división IEEE da el
      // float más cercano: lo mismo que from_chars, sin su costo.
      static constexpr float kPotencias[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
      valor = static_cast<float>(mantisa) / kPotencias[decimales];
      listo = true;
    } else if (mantisa <= (uint64_t{1} << 53) && decimales <= 22) {
      // Lo que escribe el programa llega a nueve cifras («0.087500006»). En double la división
      // está bien redondeada, y pasarla a float también salvo que caiga justo en medio de dos
      // floats: ese caso, rarísimo, lo decide from_chars.
      static constexpr double kPotencias[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
      const double doble = static_cast<double>(mantisa) / kPotencias[decimales];
      constexpr uint64_t kSobrantes = (uint64_t{1} << 29) - 1;  // los bits de double que float no tiene
      if ((std::bit_cast<uint64_t>(doble) & kSobrantes) != (uint64_t{1} << 28)) {
        valor = static_cast<float>(doble);
        listo = true;
      }
    }
  }
  if (!listo) {
    const auto r = std::from_chars(inicio, final, valor);
    if (r.ec != std::errc{} || r.ptr != final || !std::isfinite(valor)) return std::nullopt;
  }
  cursor = final;
  return negativo ? -valor : valor;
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
