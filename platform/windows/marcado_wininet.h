// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "puertos.h"

// El marcador de acceso telefónico de Windows, por las funciones de wininet.
class MarcadoWininet final : public ServicioMarcado {
 public:
  bool Marcar() override;
  bool EstaConectado() override;
  void Colgar() override;
};
