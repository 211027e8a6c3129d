// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// La puerta de las pruebas a los plazos del adaptador de NetworkManager (los de verdad son de
// minutos y de segundos, y las pruebas los acortan), y la base de sus pruebas contra el
// NetworkManager simulado y contra el real.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "fakes.h"
#include "marcado_nm.h"
#include "progreso_grabado.h"

struct PruebaMarcadoNetworkManager {
  static void FijarPlazos(MarcadoNetworkManager& marcado, std::chrono::milliseconds plazo,
                          std::chrono::milliseconds esperaTrasVolver) {
    marcado.plazo_ = plazo;
    marcado.esperaTrasVolver_ = esperaTrasVolver;
  }
};

// Los cuadros grabados y el adaptador en una conexión propia al bus de `NetworkManager`
// (NetworkManagerSimulado o NetworkManagerReal); al terminar, el adaptador se va antes que el bus.
template <class NetworkManager>
class PruebaConMarcadoNm : public ::testing::Test {
 protected:
  // Con `nm` ya arrancado.
  void EnchufarMarcado() {
    marcado = std::make_unique<MarcadoNetworkManager>(dialogos, progreso, nm->NuevaConexion());
    // Tras un reinicio del servicio se espera un segundo a que anuncie lo que tenía, no diez: así las
    // pruebas siguen cortas.
    PruebaMarcadoNetworkManager::FijarPlazos(*marcado, std::chrono::minutes(2), std::chrono::seconds(1));
  }

  void TearDown() override {
    marcado.reset();
    nm.reset();
  }

  DialogosGrabados dialogos;
  ProgresoGrabado progreso;
  std::unique_ptr<NetworkManager> nm;
  std::unique_ptr<MarcadoNetworkManager> marcado;
};
