// SPDX-License-Identifier: GPL-3.0-or-later
#include "reloj_qt.h"

#include <QDateTime>

#include "regional_qt.h"

// Reads local time through AFechaHora and intervals from steady_clock, whose arbitrary epoch makes
// only differences meaningful.
FechaHora RelojQt::Ahora() { return AFechaHora(QDateTime::currentDateTime()); }

std::chrono::milliseconds RelojQt::Monotono() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}
