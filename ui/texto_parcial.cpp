// SPDX-License-Identifier: GPL-3.0-or-later
#include "texto_parcial.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QString>
#include <QTextLayout>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace {

// El ancho del último texto de la etiqueta, medido cuando se lo puso: así cada cambio da forma a un
// solo texto, el nuevo.
constexpr char kAnchoDelTexto[] = "cronotasaAnchoDelTexto";

}  // namespace

void CambiarTextoParcial(QLabel& etiqueta, const QString& texto) {
  const QString anterior = etiqueta.text();
  if (texto == anterior) return;
  const bool dibujable = etiqueta.isVisible() && etiqueta.updatesEnabled() && etiqueta.textFormat() == Qt::PlainText &&
                         etiqueta.alignment() == (Qt::AlignLeft | Qt::AlignTop) && etiqueta.margin() == 0 &&
                         etiqueta.indent() <= 0 && !etiqueta.wordWrap() && !anterior.contains(u'\n') &&
                         !texto.contains(u'\n') && etiqueta.layoutDirection() == Qt::LeftToRight;
  if (!dibujable) {
    etiqueta.setText(texto);
    etiqueta.setProperty(kAnchoDelTexto, QVariant());
    return;
  }
  // Lo que tienen en común al principio, sin la última letra común: el interletrado entre ella y la
  // siguiente puede cambiar con la siguiente.
  qsizetype comun = 0;
  const qsizetype minimo = std::min(anterior.size(), texto.size());
  while (comun < minimo && anterior.at(comun) == texto.at(comun)) ++comun;
  comun = std::max<qsizetype>(0, comun - 1);
  if (comun > 0 && texto.at(comun - 1).isHighSurrogate()) --comun;

  // Las posiciones como las da la forma del texto nuevo (la misma que usa QLabel al dibujarlo).
  QTextLayout forma(texto, etiqueta.font());
  forma.beginLayout();
  QTextLine linea = forma.createLine();
  forma.endLayout();
  const qreal inicio = linea.isValid() ? linea.cursorToX(static_cast<int>(comun)) : 0;
  const qreal ancho = linea.isValid() ? linea.naturalTextWidth() : 0;
  bool medido = false;
  const qreal anchoAnterior = etiqueta.property(kAnchoDelTexto).toReal(&medido);
  const qreal hastaDonde =
      std::max(ancho, medido ? anchoAnterior : QFontMetricsF(etiqueta.font()).horizontalAdvance(anterior));

  // Ninguna letra de esta fuente se sale de su lugar más que su propia altura.
  const qreal margen = std::ceil(QFontMetricsF(etiqueta.font()).height());
  const QRect contenido = etiqueta.contentsRect();
  const int izquierda = std::max(contenido.left(), static_cast<int>(std::floor(contenido.left() + inicio - margen)));
  const int derecha =
      std::min(contenido.right() + 1, static_cast<int>(std::ceil(contenido.left() + hastaDonde + margen)));

  // QLabel::setText pide la etiqueta entera; mientras cambia el texto no se aceptan pedidos, y
  // después se pide solo la franja.
  etiqueta.setAttribute(Qt::WA_UpdatesDisabled, true);
  etiqueta.setText(texto);
  etiqueta.setAttribute(Qt::WA_UpdatesDisabled, false);
  etiqueta.setProperty(kAnchoDelTexto, ancho);
  if (derecha > izquierda) etiqueta.update(QRect(izquierda, contenido.top(), derecha - izquierda, contenido.height()));
}
