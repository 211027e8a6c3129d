// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include "puertos.h"

// Terminar con el bucle de eventos corriendo lo termina; antes (durante las preguntas del arranque,
// cuando quit() no hace nada) queda pedido, y Terminando avisa para cerrar los cuadros abiertos.
class ProgramaQt final : public QObject, public Programa {
  Q_OBJECT

 public:
  void Terminar() override;
  bool TerminacionPedida() const override { return pedida_; }

 signals:
  void Terminando();

 private:
  bool pedida_ = false;
};
