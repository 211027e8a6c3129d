// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Los avisos del escritorio (y el globo propio de Qt) muestran el texto entero tal cual.
struct AvisoPosix {
  static QString Texto(const QString& texto) { return texto; }
};
