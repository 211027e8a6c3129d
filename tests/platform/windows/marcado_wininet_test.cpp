// SPDX-License-Identifier: GPL-3.0-or-later
// Una prueba de humo de MarcadoWininet bajo wine: allí InternetAutodial e InternetAutodialHangup no
// marcan (devuelven TRUE sin más) e InternetGetConnectedState mira si hay una ruta predeterminada.
// tests/wine/ corre este programa en un espacio de red propio, sin ruta predeterminada y con una,
// y dice cuál en CRONOTASA_RED. Un marcado de verdad solo se ve en Windows con un módem.
#include "marcado_wininet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fakes.h"
#include "progreso_grabado.h"

namespace {

std::string Red() {
  const char* red = std::getenv("CRONOTASA_RED");
  return red ? red : "";
}

TEST(MarcadoWininet, EstaConectadoSigueALaRutaPredeterminada) {
  const std::string red = Red();
  if (red != "sin-ruta" && red != "con-ruta") GTEST_SKIP() << "corre solo en el espacio de red que arma tests/wine/";
  DialogosGrabados dialogos;
  ProgresoGrabado progreso;
  MarcadoWininet marcado(dialogos, progreso);
  EXPECT_EQ(marcado.EstaConectado(), red == "con-ruta");
}

TEST(MarcadoWininet, MarcarYColgarVuelvenYNoCambianLaRed) {
  const std::string red = Red();
  if (red != "sin-ruta" && red != "con-ruta") GTEST_SKIP() << "corre solo en el espacio de red que arma tests/wine/";
  DialogosGrabados dialogos;
  ProgresoGrabado progreso;
  MarcadoWininet marcado(dialogos, progreso);
  EXPECT_TRUE(marcado.Marcar());
  EXPECT_EQ(marcado.EstaConectado(), red == "con-ruta");
  marcado.Colgar();
  EXPECT_EQ(marcado.EstaConectado(), red == "con-ruta");
  // El marcador del sistema muestra sus propios cuadros: el programa no muestra ninguno.
  EXPECT_TRUE(dialogos.mensajes.empty());
  EXPECT_TRUE(progreso.mostrados.empty());
}

}  // namespace
