// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Cifras leídas de a ocho bytes, sin una rama por cifra: el lector del informe lee millones de
// números y las ramas por cifra eran la mitad de sus errores de predicción.

#include <bit>
#include <cstdint>
#include <cstring>

// Los ocho bytes desde p, el primero en el byte bajo.
inline std::uint64_t CargarOcho(const char* p) {
  std::uint64_t x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&x, p, sizeof x);
  } else {
    for (int i = 7; i >= 0; --i) x = (x << 8) | static_cast<unsigned char>(p[i]);
  }
  return x;
}

// El bit alto de cada uno de esos bytes que no es una cifra.
inline std::uint64_t NoCifras(std::uint64_t x) {
  // Restado '0', una cifra queda entre 0 y 9: sumarle 0x76 no le prende el bit alto, y nunca lleva.
  const std::uint64_t a = x ^ 0x3030303030303030;
  return (a | ((a & 0x7F7F7F7F7F7F7F7F) + 0x7676767676767676)) & 0x8080808080808080;
}

// Cuántos de esos bytes, desde el primero, son cifras seguidas (de 0 a 8).
inline unsigned CifrasSeguidas(std::uint64_t x) {
  const std::uint64_t malas = NoCifras(x);
  return malas ? static_cast<unsigned>(std::countr_zero(malas)) / 8 : 8;
}

// Los bits altos de los ocho bytes juntos en uno, el del primer byte en el bit 0: cada producto
// parcial cae en un bit distinto del byte alto y no lleva.
inline unsigned BitsDeBytes(std::uint64_t altos) {
  return static_cast<unsigned>(((altos >> 7) * 0x0102040810204080) >> 56);
}

// El valor de las primeras n cifras (de 0 a 8), la primera la más significativa.
inline std::uint64_t ValorDeCifras(std::uint64_t x, unsigned n) {
  // Corridas arriba, las que no son del número salen y entran ceros delante; luego se suman de a
  // pares, de a cuatro y de a ocho.
  std::uint64_t v = n == 0 ? 0 : (x & 0x0F0F0F0F0F0F0F0F) << (8 * (8 - n));
  v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FF;
  v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFF;
  return (v * 10000 + (v >> 32)) & 0x00000000FFFFFFFF;
}

// Un bit por cada uno de los 16 bytes desde p que no es una cifra, el del primero en el bit 0.
inline unsigned NoCifrasEn16(const char* p) {
  return BitsDeBytes(NoCifras(CargarOcho(p))) | (BitsDeBytes(NoCifras(CargarOcho(p + 8))) << 8);
}
