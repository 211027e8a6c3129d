// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// La base de las pruebas del adaptador de NetworkManager contra el NetworkManager simulado y
// contra el real.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "fakes.h"
#include "marcado_nm.h"
#include "progreso_grabado.h"

// Los cuadros grabados y el adaptador en una conexión propia al bus de `NetworkManager`
// (NetworkManagerSimulado o NetworkManagerReal); al terminar, el adaptador se va antes que el bus.
template <class NetworkManager>
class PruebaConMarcadoNm : public ::testing::Test {
 protected:
  // Con `nm` ya arrancado; con los plazos de `plazos`.
  void EnchufarMarcado() {
    marcado = std::make_unique<MarcadoNetworkManager>(dialogos, progreso, nm->NuevaConexion(), plazos);
  }

  // Tras un reinicio del servicio se espera un segundo a que anuncie lo que tenía, no diez: así las
  // pruebas siguen cortas.
  static PlazosNm PlazosCortos(std::chrono::milliseconds marcado = std::chrono::minutes(2)) {
    PlazosNm plazos;
    plazos.marcado = marcado;
    plazos.esperaTrasVolver = std::chrono::seconds(1);
    return plazos;
  }

  void TearDown() override {
    marcado.reset();
    nm.reset();
  }

  PlazosNm plazos = PlazosCortos();
  DialogosGrabados dialogos;
  ProgresoGrabado progreso;
  std::unique_ptr<NetworkManager> nm;
  std::unique_ptr<MarcadoNetworkManager> marcado;
};
