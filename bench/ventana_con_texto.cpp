// SPDX-License-Identifier: GPL-3.0-or-later
// La misma ventana vacía con un rótulo: el piso de un programa de Qt Widgets que muestra texto,
// que ya carga la base de letras del sistema y dibuja con ella.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication aplicacion(argc, argv);
  QWidget ventana(nullptr, Qt::FramelessWindowHint);
  ventana.resize(312, 229);
  QLabel rotulo(QStringLiteral("Cronotasa"), &ventana);
  rotulo.move(8, 8);
  ventana.show();
  return QApplication::exec();
}
