// SPDX-License-Identifier: GPL-3.0-or-later
// Los números de los archivos y el importe tal como se muestra.
#include "numero.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "cifras.h"

namespace {

TEST(FormatoNumero, PuntoDecimalSinExponenteYLasCifrasJustas) {
  EXPECT_EQ(TextoDecimalArchivo(0.15f), "0.15");
  EXPECT_EQ(TextoDecimalArchivo(0.0625f), "0.0625");
  EXPECT_EQ(TextoDecimalArchivo(12.0f), "12");
  EXPECT_EQ(TextoDecimalArchivo(0.0125f * 12), "0.15");
  EXPECT_EQ(TextoDecimalArchivo(1234567.0f), "1234567");
  // Diminuto: decimal llano, nunca «1e-07».
  EXPECT_EQ(TextoDecimalArchivo(1e-7f), "0.0000001");
  const std::string minimo = TextoDecimalArchivo(std::numeric_limits<float>::denorm_min());
  EXPECT_EQ(minimo.find_first_of("eE"), std::string::npos);
  EXPECT_EQ(LeerDecimalArchivo(minimo), std::numeric_limits<float>::denorm_min());
}

TEST(FormatoNumero, CadaFloatVuelveIgualAlLeerloDelArchivo) {
  for (float v : {0.0125f, 0.0118f, 0.15f, 1.0f / 3, 16777215.0f, 3.4e38f, 1.17549435e-38f, 0.1f * 7}) {
    EXPECT_EQ(LeerDecimalArchivo(TextoDecimalArchivo(v)), v) << TextoDecimalArchivo(v);
  }
}

TEST(FormatoNumero, LecturaDeLaFormaDelArchivo) {
  EXPECT_EQ(LeerDecimalArchivo(".15"), 0.15f);
  EXPECT_EQ(LeerDecimalArchivo("0.15"), 0.15f);
  EXPECT_EQ(LeerDecimalArchivo("-0.5"), -0.5f);
  EXPECT_EQ(LeerDecimalArchivo("+2"), 2.0f);
  EXPECT_EQ(LeerDecimalArchivo("1.5E2"), 150.0f);
  EXPECT_EQ(LeerDecimalArchivo("5."), 5.0f);
  for (const char* malo : {"", ".", "-", "0,15", "inf", "nan", "0x10", "1e", "1e+", "12 3", "1e-60", "1e40"}) {
    EXPECT_FALSE(LeerDecimalArchivo(malo).has_value()) << malo;
  }
}

TEST(FormatoNumero, ImporteMostradoEsElImporteConDosDecimales) {
  EXPECT_EQ(ImporteMostrado(0.1575f), 0.16f);
  EXPECT_EQ(ImporteMostrado(0.15f), 0.15f);
  EXPECT_EQ(ImporteMostrado(0.004f), 0.0f);
  // Empates exactos: lejos del cero, como el formato regional.
  EXPECT_EQ(ImporteMostrado(0.125f), 0.13f);
  EXPECT_EQ(ImporteMostrado(-0.125f), -0.13f);
  EXPECT_EQ(ImporteMostrado(2.375f), 2.38f);
}

// El resumen suma cada importe como se muestra: escrito con dos decimales y vuelto a leer. El núcleo
// lo hace con aritmética; debe dar lo que da la vuelta por el texto, para cualquier clase de float.
TEST(FormatoNumero, ImporteMostradoEsElTextoConDosDecimalesVueltoALeer) {
  const auto porTexto = [](float importe) {
    double valor = importe;
    // Un empate a dos decimales es un múltiplo impar de 1/8; el formato regional lo aleja del cero.
    const double octavos = valor * 8;
    if (octavos == std::floor(octavos) && std::fmod(octavos, 2) != 0) valor += valor > 0 ? 1e-9 : -1e-9;
    char texto[64];
    const auto escrito = std::to_chars(texto, texto + sizeof texto, valor, std::chars_format::fixed, 2);
    double leido = 0;
    std::from_chars(texto, escrito.ptr, leido);
    return static_cast<float>(leido);
  };
  std::vector<float> valores;
  for (int k = -80000; k <= 80000; ++k) valores.push_back(static_cast<float>(k) / 8.0f);
  for (int centavo = -100000; centavo <= 100000; ++centavo) {
    const float c = static_cast<float>(centavo) / 100.0f;
    valores.insert(valores.end(), {c, std::nextafter(c, 1e9f), std::nextafter(c, -1e9f), c + 0.005f,
                                   std::nextafter(c + 0.005f, 1e9f), std::nextafter(c + 0.005f, -1e9f)});
  }
  std::mt19937 azar(11);
  std::uniform_int_distribution<uint32_t> bits(0, 0xFFFFFFFF);
  for (int i = 0; i < 1000000; ++i) {
    const float f = std::bit_cast<float>(bits(azar));
    if (std::isfinite(f)) valores.push_back(f);
  }
  for (const float v : valores) {
    ASSERT_EQ(std::bit_cast<uint32_t>(ImporteMostrado(v)), std::bit_cast<uint32_t>(porTexto(v))) << v;
  }
}

// El lector convierte por su cuenta los decimales de hasta 19 cifras; debe dar exactamente lo que da
// from_chars, también con los gastos de nueve cifras que escribe el escritor y con valores que caen
// justo entre dos floats.
TEST(FormatoNumero, ElAtajoDecimalDaLoMismoQueFromChars) {
  const auto comparar = [](const std::string& texto) {
    float esperado = 0;
    const auto r = std::from_chars(texto.data(), texto.data() + texto.size(), esperado);
    ASSERT_EQ(r.ec, std::errc{}) << texto;
    const auto leido = LeerDecimalArchivo(texto);
    ASSERT_TRUE(leido.has_value()) << texto;
    ASSERT_EQ(std::bit_cast<uint32_t>(*leido), std::bit_cast<uint32_t>(esperado)) << texto;
  };
  std::mt19937 azar(7);
  std::uniform_int_distribution<int> largo(1, 21), cifra(0, 9), coma(0, 22);
  for (int caso = 0; caso < 300000; ++caso) {
    std::string texto;
    const int cifras = largo(azar);
    const int punto = coma(azar);
    for (int i = 0; i < cifras; ++i) {
      if (i == punto) texto.push_back('.');
      texto.push_back(static_cast<char>('0' + cifra(azar)));
    }
    comparar(texto);
  }
  // Lo que deja el escritor: el texto más corto de cada gasto, a menudo de ocho o nueve cifras.
  for (const float precio : {0.0125f, 0.0118f, 0.0333f}) {
    for (int minutos = 0; minutos < 20000; ++minutos) {
      comparar(TextoDecimalArchivo(static_cast<float>(static_cast<double>(precio) * minutos)));
    }
  }
  std::uniform_int_distribution<uint32_t> bits(0, 0x7F7FFFFF);
  for (int caso = 0; caso < 100000; ++caso) comparar(TextoDecimalArchivo(std::bit_cast<float>(bits(azar))));
  // A mitad de camino entre dos floats, y apenas a cada lado: desde 2^24, los enteros impares están
  // a mitad de camino.
  for (const char* texto : {"16777217", "16777217.0", "16777219", "33554434", "33554438", "16777217.00000001",
                            "16777216.99999999", "0.500000029802322387695312", "1.00000005960464477539"}) {
    comparar(texto);
  }
  for (uint32_t n = (1u << 24) + 1; n < (1u << 24) + 20001; n += 2) comparar(std::to_string(n));
  // Dieciséis o diecisiete cifras junto a un punto medio se redondean a él en double, aunque el texto
  // esté de un lado: solo la conversión completa acierta con esos.
  std::uniform_real_distribution<float> exponente(-3.0f, 7.0f);
  for (int caso = 0; caso < 50000; ++caso) {
    const float f = std::pow(10.0f, exponente(azar));
    const double medio = (static_cast<double>(f) + static_cast<double>(std::nextafter(f, 2 * f))) / 2;
    const int enteras = static_cast<int>(std::floor(std::log10(medio))) + 1;
    for (const int significativas : {16, 17}) {
      char texto[64];
      const auto r = std::to_chars(texto, texto + sizeof texto, medio, std::chars_format::fixed,
                                   std::max(0, significativas - enteras));
      comparar(std::string(texto, r.ptr));
    }
  }
}

// Qué bytes de 16 no son cifras, leídos de a ocho: cada valor de byte en cada lugar, y mezclas al
// azar de cifras, sus vecinos ('/', ':') y bytes con el bit alto.
TEST(FormatoNumero, LosBytesQueNoSonCifrasSeVenEnSuBit) {
  const auto esperado = [](const char* p) {
    unsigned bits = 0;
    for (unsigned i = 0; i < 16; ++i) bits |= (p[i] >= '0' && p[i] <= '9' ? 0u : 1u) << i;
    return bits;
  };
  char bytes[16];
  std::mt19937 azar(16);
  constexpr char kVecinos[] = "0123456789/:.,\r\n\x80\xB0\xB9\xFF\x00";  // el último, también el cero
  std::uniform_int_distribution<std::size_t> cual(0, sizeof kVecinos - 1);
  for (int caso = 0; caso < 20000; ++caso) {
    for (char& b : bytes) b = kVecinos[cual(azar)];
    if (caso < 16 * 256) bytes[caso / 256] = static_cast<char>(caso % 256);
    ASSERT_EQ(NoCifrasEn16(bytes), esperado(bytes)) << caso;
  }
}

}  // namespace
