// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// La puerta de las pruebas a los plazos del adaptador de NetworkManager: los de verdad son de
// minutos y de segundos, y las pruebas los acortan.

#include <chrono>

#include "marcado_nm.h"

struct PruebaMarcadoNetworkManager {
  static void FijarPlazos(MarcadoNetworkManager& marcado, std::chrono::milliseconds plazo,
                          std::chrono::milliseconds esperaTrasVolver) {
    marcado.plazo_ = plazo;
    marcado.esperaTrasVolver_ = esperaTrasVolver;
  }
};
