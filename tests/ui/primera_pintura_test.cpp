// SPDX-License-Identifier: GPL-3.0-or-later
// Lo que el arranque deja para después de la primera pintura de la ventana principal (el bus del
// sistema): que llegue, una sola vez, después de esa pintura y no por la de otra ventana, y nunca
// tarde para quien lo necesita antes (un marcado pedido enseguida).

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
  void otraVentanaNoLasAdelanta();
  void loQueSeAgregaDespuesCorreEnseguida();
  void elMarcadoSeCreaAlUsarloSiNadieLoCreoAntes();
};

void PrimeraPinturaTest::lasTareasCorrenDespuesDeLaPrimeraPinturaUnaVez() {
  PrimeraPintura primera;
  Ventana ventana;
  bool hecha = false;
  int despues = 0;
  ventana.hecha = &hecha;
  primera.Esperar(ventana);
  primera.Despues([&] {
    hecha = true;
    ++despues;
  });
  QCoreApplication::processEvents();
  QCOMPARE(despues, 0);  // sin pintura todavía, nada
  ventana.resize(100, 60);
  ventana.show();
  QVERIFY(QTest::qWaitForWindowExposed(&ventana));
  QTRY_COMPARE(despues, 1);
  QVERIFY(ventana.pinturas >= 1);
  QVERIFY(!ventana.hechaAlPintar);
  QVERIFY(primera.Pintada());
  // Otras pinturas y otras ventanas no las repiten.
  ventana.repaint();
  QLabel otra(QStringLiteral("otra"));
  otra.show();
  QVERIFY(QTest::qWaitForWindowExposed(&otra));
  QCoreApplication::processEvents();
  QCOMPARE(despues, 1);
}

void PrimeraPinturaTest::otraVentanaNoLasAdelanta() {
  PrimeraPintura primera;
  Ventana ventana;
  primera.Esperar(ventana);
  int despues = 0;
  primera.Despues([&] { ++despues; });
  // Una pregunta del arranque aparece y se pinta antes que la principal: no cuenta.
  Ventana pregunta;
  pregunta.resize(80, 40);
  pregunta.show();
  QVERIFY(QTest::qWaitForWindowExposed(&pregunta));
  QTRY_VERIFY(pregunta.pinturas >= 1);
  QCoreApplication::processEvents();
  QCOMPARE(despues, 0);
  pregunta.hide();
  ventana.show();
  QVERIFY(QTest::qWaitForWindowExposed(&ventana));
  QTRY_COMPARE(despues, 1);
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
  QCOMPARE(hechas, 1);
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
