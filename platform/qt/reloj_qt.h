// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "puertos.h"

// El reloj del sistema: la hora local al segundo y un reloj que nunca retrocede.
class RelojQt final : public Reloj {
 public:
  FechaHora Ahora() override;
  std::chrono::milliseconds Monotono() override;
};
