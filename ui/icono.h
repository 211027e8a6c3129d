// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

// El dibujo del programa, el de sus ventanas y el del menú del escritorio.
QIcon IconoDelPrograma();

// El del área de notificación: el mismo dibujo con una luz encendida (conectado) o apagada.
QIcon IconoDeLaBandeja(bool conectado);
