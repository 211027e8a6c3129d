// SPDX-License-Identifier: GPL-3.0-or-later
// El cuadro de progreso del marcado tal como lo ve una persona: modal, sobre la ventana, con
// "Cancelar", que avisa una sola vez y deja de avisar cuando se lo oculta.
#include "progreso_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressDialog>
#include <QTest>
#include <QWidget>

#include "cuadros.h"

namespace {

QProgressDialog* CuadroAbierto() { return qobject_cast<QProgressDialog*>(QApplication::activeModalWidget()); }

TEST(ProgresoQt, MuestraElTextoModalSobreLaVentanaConCancelar) {
  QWidget ventana;
  ventana.show();
  ProgresoQt progreso(&ventana);
  int cancelaciones = 0;
  progreso.Mostrar("Conectando con Proveedor de prueba…", [&] { ++cancelaciones; });
  ASSERT_TRUE(QTest::qWaitFor([] { return CuadroAbierto() != nullptr; }, 2000));

  QProgressDialog* cuadro = CuadroAbierto();
  EXPECT_EQ(cuadro->windowTitle(), "Cronotasa");
  EXPECT_EQ(cuadro->labelText(), "Conectando con Proveedor de prueba…");
  EXPECT_EQ(cuadro->windowModality(), Qt::ApplicationModal);
  EXPECT_EQ(cuadro->parentWidget(), &ventana);
  QAbstractButton* cancelar = BotonConTexto(cuadro, "Cancelar");
  ASSERT_NE(cancelar, nullptr);

  cancelar->click();
  EXPECT_EQ(cancelaciones, 1);
  progreso.Ocultar();
  QTest::qWait(50);
  EXPECT_EQ(CuadroAbierto(), nullptr);
  EXPECT_EQ(cancelaciones, 1);
}

TEST(ProgresoQt, EscapeCancelaYUnCuadroOcultoYaNoAvisa) {
  ProgresoQt progreso;
  int cancelaciones = 0;
  progreso.Mostrar("Conectando con A…", [&] { ++cancelaciones; });
  ASSERT_TRUE(QTest::qWaitFor([] { return CuadroAbierto() != nullptr; }, 2000));
  QTest::keyClick(CuadroAbierto(), Qt::Key_Escape);
  EXPECT_EQ(cancelaciones, 1);

  // Oculto antes de que nadie lo toque: ni Escape ni el cierre posterior cuentan como cancelar.
  progreso.Mostrar("Conectando con B…", [&] { ++cancelaciones; });
  ASSERT_TRUE(QTest::qWaitFor([] { return CuadroAbierto() != nullptr; }, 2000));
  progreso.Ocultar();
  QTest::qWait(50);
  EXPECT_EQ(CuadroAbierto(), nullptr);
  EXPECT_EQ(cancelaciones, 1);
}

}  // namespace
