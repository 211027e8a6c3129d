// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

// El dibujo del programa, el mismo para la ventana y el área de notificación.
QIcon IconoDelPrograma();
