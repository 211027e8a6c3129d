// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// El globo del área de notificación de wine mide el alto de un aviso con título menos de lo que
// dibuja, y la última línea del texto quedaba cortada por la mitad. Un renglón en blanco al final
// le da el alto que falta; Windows lo recorta o deja apenas un margen.
struct AvisoWindows {
  static QString Texto(const QString& texto) { return texto + QStringLiteral("\n "); }
};
