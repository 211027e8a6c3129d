// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

class QLabel;

// Desde ahora la etiqueta (de una línea, alineada arriba a la izquierda) dibuja su texto con glifos
// a los que se dio forma una vez: el principio que no cambia, cada letra del final y el
// interletrado de cada par la primera vez que aparece. Solo con una fuente donde eso es, probado
// en sus tablas, lo mismo que darle forma al texto entero; si no, dibuja QLabel, como siempre. El
// texto, lo que lee un lector de pantalla y cada píxel siguen siendo los de QLabel.
void DibujarConGlifosGuardados(QLabel& etiqueta);

class QString;

// Dónde empieza la letra `letra` de `texto` en la etiqueta si se compone con lo guardado (sin
// darle forma): falso si no se puede, y entonces hay que medirlo.
bool PosicionConGlifos(QLabel& etiqueta, const QString& texto, qsizetype letra, qreal* x);

// Cuántas pinturas de la etiqueta hizo este camino y no QLabel (para las pruebas).
int PinturasConGlifos(const QLabel& etiqueta);
