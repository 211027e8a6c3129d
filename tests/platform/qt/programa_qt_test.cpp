// SPDX-License-Identifier: GPL-3.0-or-later
#include "programa_qt.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

namespace {

TEST(ProgramaQt, TerminarAntesDeQueCorraElBucleLoTerminaAlEmpezar) {
  ProgramaQt programa;
  programa.Terminar();
  // El plazo muere con la prueba: no queda pendiente para otra en el mismo proceso.
  QTimer::singleShot(3000, &programa, [] { QCoreApplication::exit(7); });
  EXPECT_EQ(QCoreApplication::exec(), 0);
}

TEST(ProgramaQt, TerminarDesdeUnEventoTerminaElBucle) {
  ProgramaQt programa;
  QTimer::singleShot(10, &programa, [&] { programa.Terminar(); });
  QTimer::singleShot(3000, &programa, [] { QCoreApplication::exit(7); });
  EXPECT_EQ(QCoreApplication::exec(), 0);
}

TEST(ProgramaQt, TerminarQuedaPedidoYAvisaAunqueElBucleNoCorra) {
  ProgramaQt programa;
  int avisos = 0;
  QObject::connect(&programa, &ProgramaQt::Terminando, [&] { ++avisos; });
  EXPECT_FALSE(programa.TerminacionPedida());
  programa.Terminar();
  EXPECT_TRUE(programa.TerminacionPedida());
  EXPECT_EQ(avisos, 1);
  // El quit encolado sigue esperando el bucle: que no quede para la prueba siguiente.
  QCoreApplication::removePostedEvents(nullptr, QEvent::MetaCall);
}

}  // namespace
