// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QStringList>
#include <QWidget>

// Medidas en twips (1/1440 de pulgada): 15 por píxel lógico a 96 puntos por pulgada; el
// escalado de Qt para pantallas densas hace el resto.
constexpr int Px(int twips) { return twips / 15; }

inline QRect RectTwips(int izquierda, int arriba, int ancho, int alto) {
  return QRect(Px(izquierda), Px(arriba), Px(ancho), Px(alto));
}

// Los colores se anotan como &H00bbggrr&: el byte bajo es el rojo.
inline QColor ColorBgr(unsigned valor) {
  return QColor(static_cast<int>(valor & 0xFF), static_cast<int>((valor >> 8) & 0xFF),
                static_cast<int>((valor >> 16) & 0xFF));
}

// "MS Sans Serif" donde esté; si no, la sans serif más parecida que tenga el sistema.
inline QFont FuenteSansSerif(qreal puntos, bool negrita = false, bool subrayada = false) {
  QFont fuente;
  fuente.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Helvetica")});
  fuente.setStyleHint(QFont::SansSerif);
  fuente.setPointSizeF(puntos);
  fuente.setBold(negrita);
  fuente.setUnderline(subrayada);
  return fuente;
}

// En el centro de su pantalla (la principal, si todavía no tiene): la mitad del ancho de la
// pantalla menos la mitad del de la ventana, y lo mismo en alto.
inline void CentrarEnSuPantalla(QWidget& ventana) {
  const QScreen* pantalla = ventana.screen() ? ventana.screen() : QGuiApplication::primaryScreen();
  if (!pantalla) return;
  const QRect area = pantalla->geometry();
  ventana.move(area.x() + area.width() / 2 - ventana.width() / 2, area.y() + area.height() / 2 - ventana.height() / 2);
}
