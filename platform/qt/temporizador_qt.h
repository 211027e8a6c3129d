// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTimer>

#include "puertos.h"

// El temporizador tmrTiempo de la ventana: QTimer preciso de 1000 ms.
class TemporizadorQt final : public Temporizador {
 public:
  explicit TemporizadorQt(QTimer& tmrTiempo);
  void Iniciar() override { tmrTiempo_.start(); }
  void Detener() override { tmrTiempo_.stop(); }
  bool EstaActivo() const override { return tmrTiempo_.isActive(); }

 private:
  QTimer& tmrTiempo_;
};
