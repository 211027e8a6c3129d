#include "numero.h"

#include <charconv>
#include <cmath>
#include <limits>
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

std::optional<float> LeerDecimalArchivo(std::string_view texto) {
  // from_chars aceptaría también "inf", "nan" y hexadecimales: se admite solo la forma decimal.
  std::size_t i = 0;
  const std::size_t n = texto.size();
  bool negativo = false;
  if (i < n && (texto[i] == '-' || texto[i] == '+')) negativo = texto[i++] == '-';
  const std::size_t inicio = i;
  std::size_t cifras = 0;
  while (i < n && texto[i] >= '0' && texto[i] <= '9') ++i, ++cifras;
  if (i < n && texto[i] == '.') {
    ++i;
    while (i < n && texto[i] >= '0' && texto[i] <= '9') ++i, ++cifras;
  }
  if (cifras == 0) return std::nullopt;
  if (i < n && (texto[i] == 'e' || texto[i] == 'E')) {
    ++i;
    if (i < n && (texto[i] == '-' || texto[i] == '+')) ++i;
    const std::size_t exponente = i;
    while (i < n && texto[i] >= '0' && texto[i] <= '9') ++i;
    if (i == exponente) return std::nullopt;
  }
  if (i != n) return std::nullopt;

  float valor = 0;
  const char* primero = texto.data() + inicio;
  const auto r = std::from_chars(primero, texto.data() + n, valor);
  if (r.ec != std::errc{} || r.ptr != texto.data() + n || !std::isfinite(valor)) return std::nullopt;
  return negativo ? -valor : valor;
}

float ImporteMostrado(float importe) {
  double valor = importe;
  if (!std::isfinite(valor)) return importe;
  // Los empates exactos a dos decimales son los múltiplos impares de 1/8; el formato regional los
  // redondea alejándose de cero, así que se los corre un poco en ese sentido.
  const double octavos = valor * 8;
  if (octavos == std::floor(octavos) && std::fmod(octavos, 2) != 0) {
    valor = std::nextafter(valor, valor > 0 ? std::numeric_limits<double>::infinity()
                                            : -std::numeric_limits<double>::infinity());
  }
  char texto[64];
  const auto escrito = std::to_chars(texto, texto + sizeof texto, valor, std::chars_format::fixed, 2);
  double leido = 0;
  std::from_chars(texto, escrito.ptr, leido);
  return static_cast<float>(leido);
}
