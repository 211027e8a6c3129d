// SPDX-License-Identifier: GPL-3.0-or-later
// frmMain con un área de notificación de verdad (trayer en un Xvfb propio): ocultar, volver, y
// qué pasa cuando el área desaparece o reaparece mientras el programa corre.

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
#include <QToolTip>

#include <cstdio>

#include "banco.h"
#include "tray.h"
#include "xvfb.h"

namespace {

QSystemTrayIcon* IconoDe(Banco& b) { return b.ventana->Icono().findChild<QSystemTrayIcon*>(); }

}  // namespace

class BandejaTest : public QObject {
  Q_OBJECT

 public:
  explicit BandejaTest(XvfbServer& x) : x_(x) {}

 private slots:
  void initTestCase();
  void init();
  void iconoAlArrancar();
  void ocultarConectadoYVolver();
  void mostrarDesdeElMenu();
  void tooltipALaVistaSigueAlMedidor();
  void areaQueDesapareceYReaparece();

 private:
  XvfbServer& x_;
};

void BandejaTest::initTestCase() { QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000); }

void BandejaTest::init() {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    QVERIFY(x_.StartTray());
    QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
  }
}

void BandejaTest::iconoAlArrancar() {
  Banco b;
  QVERIFY(!IconoDe(b)->isVisible());
  b.Arrancar();
  // Con área de notificación la ventana no va en la barra de tareas.
  QCOMPARE(b.ventana->windowType(), Qt::Tool);
  QVERIFY(IconoDe(b)->isVisible());
  QCOMPARE(IconoDe(b)->toolTip(), QStringLiteral("Cronotasa (Desconectado)"));
  QVERIFY(!IconoDe(b)->icon().isNull());
  QMenu* menu = IconoDe(b)->contextMenu();
  QVERIFY(menu);
  QCOMPARE(menu->actions().size(), 1);
  QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Mostrar"));
}

void BandejaTest::ocultarConectadoYVolver() {
  Banco b;
  b.Arrancar();
  QVERIFY(QTest::qWaitForWindowExposed(b.ventana.get()));
  const QPoint lugar = b.ventana->pos();
  b.Clic("lblConectar");
  b.Clic("lblControlMin");
  QVERIFY(!b.ventana->isVisible());

  // Oculta, la medición sigue y el tooltip alterna en cada pulso.
  QStringList tooltips;
  for (int i = 0; i < 4; ++i) {
    b.Pulsos(1);
    tooltips << IconoDe(b)->toolTip();
  }
  QCOMPARE(tooltips, QStringList({"Cronotasa - Gastado hasta el momento:$0,00", "Cronotasa - 00:00:02",
                                  "Cronotasa - Gastado hasta el momento:$0,00", "Cronotasa - 00:00:04"}));
  b.Pulsos(60);
  QVERIFY(!b.ventana->isVisible());

  emit IconoDe(b)->activated(QSystemTrayIcon::Context);
  QVERIFY(!b.ventana->isVisible());
  emit IconoDe(b)->activated(QSystemTrayIcon::DoubleClick);
  QVERIFY(b.ventana->isVisible());
  QVERIFY(QTest::qWaitForWindowExposed(b.ventana.get()));
  QCOMPARE(b.ventana->pos(), lugar);
  QCOMPARE(b.Etiqueta("lblTiempo")->text(), QStringLiteral("Conectado durante:00:01:04"));
  QCOMPARE(b.Etiqueta("lblGasto")->text(), QStringLiteral("Gastado hasta el momento:$0,01"));
  QVERIFY(b.ventana->Temporizador().isActive());
}

void BandejaTest::mostrarDesdeElMenu() {
  Banco b;
  b.Arrancar();
  b.Clic("lblControlMin");
  QVERIFY(!b.ventana->isVisible());
  IconoDe(b)->contextMenu()->actions().at(0)->trigger();
  QVERIFY(b.ventana->isVisible());
}

void BandejaTest::tooltipALaVistaSigueAlMedidor() {
  Banco b;
  b.Arrancar();
  QVERIFY(QTest::qWaitForWindowExposed(b.ventana.get()));
  b.Clic("lblConectar");
  QSystemTrayIcon* icono = IconoDe(b);
  QTRY_VERIFY_WITH_TIMEOUT(icono->geometry().isValid(), 5000);

  // El puntero llega al ícono, como el de una persona, y el tooltip se abre.
  const QPoint centro = icono->geometry().center();
  QCursor::setPos(centro + QPoint(-3, 0));
  QCursor::setPos(centro);
  QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 5000);
  QCOMPARE(QToolTip::text(), QStringLiteral("Cronotasa (Desconectado)"));

  // Mientras sigue abierto muestra cada pulso, sin que haga falta mover el puntero.
  b.Pulsos(1);
  QCOMPARE(QToolTip::text(), QStringLiteral("Cronotasa - Gastado hasta el momento:$0,00"));
  b.Pulsos(1);
  QCOMPARE(QToolTip::text(), QStringLiteral("Cronotasa - 00:00:02"));
  QVERIFY(QToolTip::isVisible());
  b.marcado.conectado = false;  // la línea se corta: el pulso cuelga
  b.Pulsos(1);
  QCOMPARE(QToolTip::text(), QStringLiteral("Cronotasa (Desconectado)"));

  // El tooltip de otra cosa no se toca.
  b.marcado.conectado = true;
  b.Clic("lblConectar");
  QToolTip::showText(centro, QStringLiteral("otro"), b.ventana.get());
  QVERIFY(QToolTip::isVisible());
  b.Pulsos(1);
  QCOMPARE(QToolTip::text(), QStringLiteral("otro"));
  QToolTip::hideText();
  QCursor::setPos(0, 0);
}

void BandejaTest::areaQueDesapareceYReaparece() {
  Banco b;
  b.Arrancar();
  QVERIFY(QTest::qWaitForWindowExposed(b.ventana.get()));
  b.Clic("lblControlMin");
  QVERIFY(!b.ventana->isVisible());

  // Sin área, oculta quedaría inalcanzable: vuelve sola, ahora con lugar en la barra de tareas.
  x_.StopTray();
  QTRY_VERIFY_WITH_TIMEOUT(b.ventana->isVisible(), 10000);
  QCOMPARE(b.ventana->windowType(), Qt::Window);
  b.Clic("lblControlMin");
  QVERIFY(b.ventana->isMinimized());
  QVERIFY(!b.ventana->isHidden());

  // Con el área de vuelta, "_" oculta otra vez y deja la barra de tareas.
  QVERIFY(x_.StartTray());
  QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
  b.Clic("lblControlMin");
  QVERIFY(b.ventana->isHidden());
  QCOMPARE(b.ventana->windowType(), Qt::Tool);
  emit IconoDe(b)->activated(QSystemTrayIcon::Trigger);
  QVERIFY(b.ventana->isVisible());
}

int main(int argc, char** argv) {
  XvfbServer x;
  if (!x.Start("640x480x24") || !x.StartTray()) {
    std::fprintf(stderr, "could not start Xvfb and trayer\n");
    return 1;
  }
  int rc = 0;
  {
    QApplication aplicacion(argc, argv);
    BandejaTest prueba(x);
    rc = QTest::qExec(&prueba, argc, argv);
  }
  return rc;
}

#include "bandeja_test.moc"
