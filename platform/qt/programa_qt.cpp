// SPDX-License-Identifier: GPL-3.0-or-later
#include "programa_qt.h"

#include <QCoreApplication>

// quit() directo no hace nada si el bucle de eventos todavía no corre; encolado, lo termina al llegar.
// Encolado dentro de un cuadro del arranque tampoco haría nada: por eso queda el pedido y el aviso.
void ProgramaQt::Terminar() {
  pedida_ = true;
  QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
  emit Terminando();
}
