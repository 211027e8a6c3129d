// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QLabel;
class QString;

// Cambia el texto de una etiqueta de una línea alineada a la izquierda y pide volver a dibujar solo
// la franja donde los dos textos difieren (con un margen para la tinta que sobresale de cada letra),
// no la etiqueta entera: el tiempo cambia cada segundo en sus últimas cifras. El dibujo es el de
// siempre, el de QLabel, recortado a esa franja; fuera de ella los píxeles ya eran los del texto nuevo.
void CambiarTextoParcial(QLabel& etiqueta, const QString& texto);
