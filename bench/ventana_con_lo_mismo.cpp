// SPDX-License-Identifier: GPL-3.0-or-later
// La ventana con un rótulo (ventana_con_texto), más lo que el programa pide al arrancar y la de un
// rótulo no: con --fuentes, las cuatro letras de la ventana principal (8 puntos, 9,75, 12 y 13,5 en
// negrita, de la misma lista de familias), cada una en un rótulo; con --icono, el dibujo del
// programa en sus cuatro tamaños. Muestra cuánto de la diferencia es de ellos.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

#include "apariencia.h"
#include "icono.h"

int main(int argc, char* argv[]) {
  bool fuentes = false, icono = false;
  for (int i = 1; i < argc; ++i) {
    fuentes = fuentes || std::strcmp(argv[i], "--fuentes") == 0;
    icono = icono || std::strcmp(argv[i], "--icono") == 0;
  }
  QApplication aplicacion(argc, argv);
  if (icono) QApplication::setWindowIcon(IconoDelPrograma());
  QWidget ventana(nullptr, Qt::FramelessWindowHint);
  ventana.resize(312, 229);
  QLabel rotulo(QStringLiteral("Cronotasa"), &ventana);
  rotulo.move(8, 8);
  if (fuentes) {
    ventana.setFont(FuenteSansSerif(8));
    int arriba = 40;
    for (const QFont& fuente :
         {FuenteSansSerif(9.75, true), FuenteSansSerif(12, true, true), FuenteSansSerif(13.5, true, true)}) {
      auto* otro = new QLabel(QStringLiteral("Cronotasa"), &ventana);
      otro->setFont(fuente);
      otro->move(8, arriba);
      arriba += 40;
    }
  }
  ventana.show();
  return QApplication::exec();
}
