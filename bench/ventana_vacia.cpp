// SPDX-License-Identifier: GPL-3.0-or-later
// El piso de cualquier programa de Qt Widgets: una ventana vacía sin borde y nada más. Se arranca
// igual que cronotasa para comparar el tiempo hasta verla y la memoria.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication aplicacion(argc, argv);
  QWidget ventana(nullptr, Qt::FramelessWindowHint);
  ventana.resize(312, 229);
  ventana.show();
  return QApplication::exec();
}
