// SPDX-License-Identifier: GPL-3.0-or-later
#include "texto_parcial.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QString>

#include <algorithm>
#include <cmath>

void CambiarTextoParcial(QLabel& etiqueta, const QString& texto) {
  const QString anterior = etiqueta.text();
  if (texto == anterior) return;
  const bool dibujable = etiqueta.isVisible() && etiqueta.updatesEnabled() && etiqueta.textFormat() == Qt::PlainText &&
                         etiqueta.alignment() == (Qt::AlignLeft | Qt::AlignTop) && etiqueta.margin() == 0 &&
                         etiqueta.indent() <= 0 && !etiqueta.wordWrap() && !anterior.contains(u'\n') &&
                         !texto.contains(u'\n') && etiqueta.layoutDirection() == Qt::LeftToRight;
  if (!dibujable) {
    etiqueta.setText(texto);
    return;
  }
  // Lo que tienen en común al principio, sin la última letra común: el interletrado entre ella y la
  // siguiente puede cambiar con la siguiente.
  qsizetype comun = 0;
  const qsizetype minimo = std::min(anterior.size(), texto.size());
  while (comun < minimo && anterior.at(comun) == texto.at(comun)) ++comun;
  comun = std::max<qsizetype>(0, comun - 1);
  if (comun > 0 && texto.at(comun - 1).isHighSurrogate()) --comun;

  const QFontMetricsF medidas(etiqueta.font());
  // Ninguna letra de esta fuente se sale de su lugar más que su propia altura.
  const qreal margen = std::ceil(medidas.height());
  const QRect contenido = etiqueta.contentsRect();
  const qreal desde = contenido.left() + medidas.horizontalAdvance(texto.left(comun)) - margen;
  const qreal hasta =
      contenido.left() + std::max(medidas.horizontalAdvance(anterior), medidas.horizontalAdvance(texto)) + margen;
  const int izquierda = std::max(contenido.left(), static_cast<int>(std::floor(desde)));
  const int derecha = std::min(contenido.right() + 1, static_cast<int>(std::ceil(hasta)));

  // QLabel::setText pide la etiqueta entera; mientras cambia el texto no se aceptan pedidos, y
  // después se pide solo la franja.
  etiqueta.setAttribute(Qt::WA_UpdatesDisabled, true);
  etiqueta.setText(texto);
  etiqueta.setAttribute(Qt::WA_UpdatesDisabled, false);
  if (derecha > izquierda) etiqueta.update(QRect(izquierda, contenido.top(), derecha - izquierda, contenido.height()));
}
