#include "numero.h"

#include <charconv>
#include <cmath>
#include <cstdint>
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
  std::size_t cifras = 0, significativas = 0, decimales = 0;
  uint32_t mantisa = 0;
  const auto cifra = [&](char c) {
    ++cifras;
    if (mantisa == 0 && c == '0') return;
    if (++significativas <= 7) mantisa = mantisa * 10 + static_cast<uint32_t>(c - '0');
  };
  while (i < n && texto[i] >= '0' && texto[i] <= '9') cifra(texto[i++]);
  if (i < n && texto[i] == '.') {
    ++i;
    while (i < n && texto[i] >= '0' && texto[i] <= '9') {
      cifra(texto[i++]);
      ++decimales;
    }
  }
  if (cifras == 0) return std::nullopt;
  bool exponente = false;
  if (i < n && (texto[i] == 'e' || texto[i] == 'E')) {
    exponente = true;
    ++i;
    if (i < n && (texto[i] == '-' || texto[i] == '+')) ++i;
    const std::size_t cifrasExponente = i;
    while (i < n && texto[i] >= '0' && texto[i] <= '9') ++i;
    if (i == cifrasExponente) return std::nullopt;
  }
  if (i != n) return std::nullopt;

  float valor = 0;
  if (!exponente && significativas <= 7 && decimales <= 10) {
    // Con hasta 7 cifras la mantisa y la potencia de diez son exactas en float, y una sola división
    // IEEE da el float más cercano: lo mismo que from_chars, sin su costo.
    static constexpr float kPotencias[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    valor = static_cast<float>(mantisa) / kPotencias[decimales];
  } else {
    const auto r = std::from_chars(texto.data() + inicio, texto.data() + n, valor);
    if (r.ec != std::errc{} || r.ptr != texto.data() + n || !std::isfinite(valor)) return std::nullopt;
  }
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
