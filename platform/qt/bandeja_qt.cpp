// SPDX-License-Identifier: GPL-3.0-or-later
#include "bandeja_qt.h"

#include <QApplication>
#include <QPushButton>

AvisoDeBandeja::AvisoDeBandeja(QObject* parent) : QObject(parent) {
  // La interfaz nativa de X11 no es pública: se busca la señal por su nombre, y si no está (otra
  // plataforma, otra versión de Qt) no se avisa.
  auto* nativa = reinterpret_cast<QObject*>(QGuiApplication::platformNativeInterface());
  if (!nativa || nativa->metaObject()->indexOfSignal("systemTrayWindowChanged(QScreen*)") < 0) return;
  avisa_ = static_cast<bool>(connect(nativa, SIGNAL(systemTrayWindowChanged(QScreen*)), this, SIGNAL(Cambiada())));
}

void NombrarCierreDelMensaje(const QString& nombre) {
  // La ventana del mensaje es una clase privada de Qt: se la reconoce por su nombre.
  for (QWidget* ventana : QApplication::topLevelWidgets()) {
    if (!ventana->inherits("QBalloonTip")) continue;
    for (QPushButton* boton : ventana->findChildren<QPushButton*>()) {
      if (!boton->text().isEmpty()) continue;
      boton->setAccessibleName(nombre);
      boton->setToolTip(nombre);
    }
  }
}
