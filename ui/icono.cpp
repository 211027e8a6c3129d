// SPDX-License-Identifier: GPL-3.0-or-later
#include "icono.h"

QIcon IconoDelPrograma() {
  QIcon icono;
  for (const int lado : {16, 32, 48, 256}) {
    icono.addFile(QStringLiteral(":/iconos/cronotasa-%1.png").arg(lado), QSize(lado, lado));
  }
  return icono;
}

QIcon IconoDeLaBandeja(bool conectado) {
  // Con el tamaño dado, QIcon no decodifica un archivo hasta que se pide esa medida.
  const QString estado = conectado ? QStringLiteral("conectado") : QStringLiteral("desconectado");
  QIcon icono;
  for (const int lado : {16, 24, 32, 48}) {
    icono.addFile(QStringLiteral(":/iconos/cronotasa-%1-%2.png").arg(estado).arg(lado), QSize(lado, lado));
  }
  return icono;
}
