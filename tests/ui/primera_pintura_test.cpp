// SPDX-License-Identifier: GPL-3.0-or-later
// Lo que el arranque deja para después de la primera pintura de la ventana principal (el dibujo de
// las ventanas, el bus del sistema): que llegue, una sola vez, y nunca tarde para quien lo necesita
// antes (una pregunta que aparece primero, un marcado pedido enseguida).

#include "primera_pintura.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <memory>

#include "fakes.h"
#include "marcado_diferido.h"

namespace {

// Una ventana que anota cuántas veces se pintó y si la tarea ya había corrido en la primera.
class Ventana final : public QWidget {
 public:
  int pinturas = 0;
  bool hechaAlPintar = false;
  const bool* hecha = nullptr;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (pinturas++ == 0 && hecha) hechaAlPintar = *hecha;
    QPainter(this).fillRect(rect(), Qt::white);
  }
};

}  // namespace

class PrimeraPinturaTest : public QObject {
  Q_OBJECT

 private slots:
  void lasTareasCorrenDespuesDeLaPrimeraPinturaUnaVez();
  void otraVentanaPrimeroRecibeLoSuyoAlMostrarse();
  void loQueSeAgregaDespuesCorreEnseguida();
  void elMarcadoSeCreaAlUsarloSiNadieLoCreoAntes();
};

void PrimeraPinturaTest::lasTareasCorrenDespuesDeLaPrimeraPinturaUnaVez() {
  PrimeraPintura primera;
  Ventana ventana;
  bool hecha = false;
  int despues = 0, antesDeVer = 0;
  ventana.hecha = &hecha;
  primera.Esperar(ventana);
  primera.Despues([&] {
    hecha = true;
    ++despues;
  });
  primera.AntesDeVerOtra([&] { ++antesDeVer; });
  QCoreApplication::processEvents();
  QCOMPARE(despues, 0);  // sin pintura todavía, nada
  ventana.resize(100, 60);
  ventana.show();
  QVERIFY(QTest::qWaitForWindowExposed(&ventana));
  QTRY_COMPARE(despues, 1);
  QVERIFY(ventana.pinturas >= 1);
  QVERIFY(!ventana.hechaAlPintar);
  QCOMPARE(antesDeVer, 1);
  QVERIFY(primera.Pintada());
  // Otras pinturas y otras ventanas no las repiten.
  ventana.repaint();
  QLabel otra(QStringLiteral("otra"));
  otra.show();
  QVERIFY(QTest::qWaitForWindowExposed(&otra));
  QCoreApplication::processEvents();
  QCOMPARE(despues, 1);
  QCOMPARE(antesDeVer, 1);
}

void PrimeraPinturaTest::otraVentanaPrimeroRecibeLoSuyoAlMostrarse() {
  PrimeraPintura primera;
  Ventana ventana;
  primera.Esperar(ventana);
  QLabel pregunta(QStringLiteral("¿Precio?"));
  bool visibleAlHacerla = true;
  int antesDeVer = 0, despues = 0;
  primera.AntesDeVerOtra([&] {
    ++antesDeVer;
    // Ya creada y sin mostrar: el dibujo llega antes de que el gestor de ventanas la vea.
    visibleAlHacerla = pregunta.windowHandle() && pregunta.windowHandle()->isVisible();
  });
  primera.Despues([&] { ++despues; });
  // Los hijos que se muestran no son ventanas, y un menú, un tooltip o la ventana del ícono del área
  // de notificación de X11 (que saltea al gestor de ventanas) no llevan dibujo: no cuentan.
  QLabel hijo(QStringLiteral("hijo"), &ventana);
  hijo.show();
  QWidget menu(nullptr, Qt::Popup);
  menu.resize(20, 20);
  menu.show();
  menu.hide();
  QWidget consejo(nullptr, Qt::ToolTip);
  consejo.show();
  consejo.hide();
  QWidget bandeja(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
  bandeja.show();
  QCOMPARE(antesDeVer, 0);
  pregunta.show();
  QCOMPARE(antesDeVer, 1);
  QVERIFY(!visibleAlHacerla);
  QCOMPARE(despues, 0);  // lo demás espera a la principal
  pregunta.hide();
  ventana.show();
  QVERIFY(QTest::qWaitForWindowExposed(&ventana));
  QTRY_COMPARE(despues, 1);
  QCOMPARE(antesDeVer, 1);
}

void PrimeraPinturaTest::loQueSeAgregaDespuesCorreEnseguida() {
  PrimeraPintura primera;
  Ventana ventana;
  primera.Esperar(ventana);
  ventana.show();
  QVERIFY(QTest::qWaitForWindowExposed(&ventana));
  QTRY_VERIFY(primera.Pintada());
  int hechas = 0;
  primera.Despues([&] { ++hechas; });
  primera.AntesDeVerOtra([&] { ++hechas; });
  QCOMPARE(hechas, 2);
}

void PrimeraPinturaTest::elMarcadoSeCreaAlUsarloSiNadieLoCreoAntes() {
  MarcadoFalso* real = nullptr;
  int creados = 0;
  MarcadoDiferido marcado([&] {
    ++creados;
    auto nuevo = std::make_unique<MarcadoFalso>();
    nuevo->conectado = false;
    real = nuevo.get();
    return nuevo;
  });
  // Abandonar un marcado que no existe no conecta con nadie.
  marcado.CancelarMarcado();
  QCOMPARE(creados, 0);
  QVERIFY(!marcado.Creado());
  // Un clic en "Conectar" antes de que se cree: se crea entonces, y marca.
  QVERIFY(marcado.Marcar());
  QCOMPARE(creados, 1);
  QCOMPARE(real->marcados, 1);
  QVERIFY(!marcado.EstaConectado());
  marcado.Colgar();
  marcado.CancelarMarcado();
  QCOMPARE(real->colgados, 1);
  QCOMPARE(real->cancelados, 1);
  // La creación de después de la pintura no hace otro.
  marcado.Crear();
  QCOMPARE(creados, 1);
}

QTEST_MAIN(PrimeraPinturaTest)
#include "primera_pintura_test.moc"
