// SPDX-License-Identifier: GPL-3.0-or-later
#include "icono.h"

QIcon IconoDelPrograma() {
  QIcon icono;
  for (const int lado : {16, 32, 48, 256}) {
    icono.addFile(QStringLiteral(":/iconos/cronotasa-%1.png").arg(lado), QSize(lado, lado));
  }
  return icono;
}
