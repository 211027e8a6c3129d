// SPDX-License-Identifier: GPL-3.0-or-later
// El texto de net.cfg: la línea que se escribe y lo que el lector acepta.
#include "tarifa.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(FormatoTarifa, LineaDeLosPreciosPredeterminados) {
  EXPECT_EQ(TextoTarifa({0.0125f, 0.0118f}), "0.0125,0.0118\r\n");
}

struct CasoTarifa {
  const char* texto;
  std::optional<Tarifa> esperada;
};

void PrintTo(const CasoTarifa& c, std::ostream* os) { *os << '"' << c.texto << '"'; }

class LecturaTarifa : public ::testing::TestWithParam<CasoTarifa> {};

TEST_P(LecturaTarifa, Campos) {
  const auto& caso = GetParam();
  const auto leida = LeerTextoTarifa(caso.texto);
  ASSERT_EQ(leida.has_value(), caso.esperada.has_value()) << caso.texto;
  if (leida) {
    EXPECT_EQ(leida->sngPrecioAlta, caso.esperada->sngPrecioAlta);
    EXPECT_EQ(leida->sngPrecioBaja, caso.esperada->sngPrecioBaja);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Textos, LecturaTarifa,
    ::testing::Values(CasoTarifa{"0.0125,0.0118\r\n", Tarifa{0.0125f, 0.0118f}},
                      CasoTarifa{".0125,.0118\r\n", Tarifa{0.0125f, 0.0118f}},
                      CasoTarifa{"0.02,0.01", Tarifa{0.02f, 0.01f}},
                      CasoTarifa{"  0.02,\t 0.01\n", Tarifa{0.02f, 0.01f}},
                      CasoTarifa{"0,0\r\n", Tarifa{0, 0}},
                      CasoTarifa{"0.02,0.01,basura\r\notra línea", Tarifa{0.02f, 0.01f}},
                      CasoTarifa{"\xEF\xBB\xBF" "0.02,0.01\r\n", Tarifa{0.02f, 0.01f}},
                      CasoTarifa{"", std::nullopt},
                      CasoTarifa{"0.02\r\n", std::nullopt},
                      CasoTarifa{"0,02;0,01\r\n", std::nullopt},
                      CasoTarifa{"abc,0.01\r\n", std::nullopt},
                      CasoTarifa{"0.02,\r\n", std::nullopt},
                      CasoTarifa{"0.02,inf\r\n", std::nullopt},
                      CasoTarifa{"1e39,0.01\r\n", std::nullopt}));
// clang-format on

}  // namespace
