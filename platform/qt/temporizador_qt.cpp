// SPDX-License-Identifier: GPL-3.0-or-later
#include "temporizador_qt.h"

// Configures a borrowed QTimer, which must outlive this object, without starting it.
TemporizadorQt::TemporizadorQt(QTimer& tmrTiempo) : tmrTiempo_(tmrTiempo) {
  tmrTiempo_.setTimerType(Qt::PreciseTimer);
  tmrTiempo_.setInterval(1000);
  tmrTiempo_.setSingleShot(false);
}
