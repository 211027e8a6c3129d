// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Lo que se ve en una captura: cuántos píxeles tienen un color y el tramo horizontal más largo de él.

#include <QColor>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cstdlib>

inline bool Parecido(QRgb p, const QColor& c, int tolerancia = 24) {
  return std::abs(qRed(p) - c.red()) <= tolerancia && std::abs(qGreen(p) - c.green()) <= tolerancia &&
         std::abs(qBlue(p) - c.blue()) <= tolerancia;
}

inline int ContarColor(const QImage& imagen, const QRect& zona, const QColor& color, int tolerancia = 24) {
  int n = 0;
  for (int y = zona.top(); y <= zona.bottom(); ++y)
    for (int x = zona.left(); x <= zona.right(); ++x)
      if (Parecido(imagen.pixel(x, y), color, tolerancia)) ++n;
  return n;
}

// Un subrayado es un tramo largo del color del texto; las letras solas dan tramos cortos.
inline int TramoMasLargo(const QImage& imagen, const QRect& zona, const QColor& color) {
  int mejor = 0;
  for (int y = zona.top(); y <= zona.bottom(); ++y) {
    int tramo = 0;
    for (int x = zona.left(); x <= zona.right(); ++x) {
      tramo = Parecido(imagen.pixel(x, y), color) ? tramo + 1 : 0;
      mejor = std::max(mejor, tramo);
    }
  }
  return mejor;
}
