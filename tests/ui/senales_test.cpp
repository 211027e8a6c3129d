// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM, SIGINT y SIGHUP dentro del proceso, con la ventana y el programa de verdad: una conexión
// medida queda registrada y colgada, y el programa termina.

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <csignal>

#include "banco.h"
#include "dialogos_qt.h"
#include "fin_forzado.h"
#include "programa_qt.h"

class SenalesTest : public QObject {
  Q_OBJECT

 private slots:
  void terminar_data();
  void terminar();
  void terminarEnElArranque_data();
  void terminarEnElArranque();
};

void SenalesTest::terminar_data() {
  QTest::addColumn<int>("senal");
  QTest::addColumn<bool>("conectado");
  for (const auto& [nombre, senal] : {std::pair{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}}) {
    QTest::newRow(qPrintable(QStringLiteral("%1 conectado").arg(nombre))) << senal << true;
    QTest::newRow(qPrintable(QStringLiteral("%1 desconectado").arg(nombre))) << senal << false;
  }
}

void SenalesTest::terminar() {
  QFETCH(int, senal);
  QFETCH(bool, conectado);
  Banco b(true, false);
  ProgramaQt programa;
  Puertos puertos{b.marcado, *b.temporizador, b.dialogos, b.reloj, b.regional, b.disco, programa};
  b.ventana->Usar(puertos);
  AtenderFinForzado(*qApp, *b.ventana);
  b.Arrancar();
  if (conectado) {
    b.Clic("lblConectar");
    b.Pulsos(75);
  }

  // El plazo es de esta fila: con un contexto que muere al terminarla, no queda pendiente para caer,
  // cinco segundos después, sobre el bucle de un cuadro de otra fila (exit los termina a todos).
  QObject plazo;
  QTimer::singleShot(0, &plazo, [senal] { std::raise(senal); });
  QTimer::singleShot(5000, &plazo, [] { QCoreApplication::exit(99); });
  QCOMPARE(QCoreApplication::exec(), 0);

  if (conectado) {
    QCOMPARE(b.marcado.colgados, 1);
    QCOMPARE(b.Leer("activity.log"), QByteArray("#2024-05-10 17:17:25#,#2024-05-10 17:18:40#,1,0.0125\r\n"));
  } else {
    QCOMPARE(b.marcado.colgados, 0);
    QVERIFY(!QFile::exists(b.Ruta("activity.log")));
  }
  QVERIFY(b.dialogos.mensajes.empty());
  b.ventana->Usar(*b.puertos);
}

void SenalesTest::terminarEnElArranque_data() {
  QTest::addColumn<int>("senal");
  QTest::addColumn<bool>("danado");
  for (const auto& [nombre, senal] : {std::pair{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}}) {
    QTest::newRow(qPrintable(QStringLiteral("%1 en la pregunta").arg(nombre))) << senal << false;
    QTest::newRow(qPrintable(QStringLiteral("%1 en el aviso de net.cfg dañado").arg(nombre))) << senal << true;
  }
}

// Antes de exec(), con los cuadros de verdad: la señal cierra el cuadro abierto y el arranque vuelve
// sin guardar ni preparar la ventana.
void SenalesTest::terminarEnElArranque() {
  QFETCH(int, senal);
  QFETCH(bool, danado);
  Banco b(false, false);
  if (danado) b.Escribir("net.cfg", "basura\r\n");
  DialogosQt dialogos;
  ProgramaQt programa;
  QObject::connect(&programa, &ProgramaQt::Terminando, [&dialogos] { dialogos.Abandonar(); });
  Puertos puertos{b.marcado, *b.temporizador, dialogos, b.reloj, b.regional, b.disco, programa};
  b.ventana->Usar(puertos);
  AtenderFinForzado(*qApp, *b.ventana);

  int cuadros = 0;
  QTimer vigia;
  QObject::connect(&vigia, &QTimer::timeout, [&] {
    auto* cuadro = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!cuadro || !cuadro->isVisible() || cuadro->property("visto").toBool()) return;
    cuadro->setProperty("visto", true);
    if (++cuadros == 1) {
      std::raise(senal);
    } else {
      cuadro->reject();  // otro cuadro después de la señal: el arranque siguió
    }
  });
  vigia.start(10);
  b.ventana->Cargar(Directorios{b.directorio.path().toStdString(), std::string()});
  vigia.stop();

  QVERIFY(programa.TerminacionPedida());
  QCOMPARE(cuadros, 1);
  QCOMPARE(b.Leer("net.cfg"), danado ? QByteArray("basura\r\n") : QByteArray());
  QCOMPARE(QFile::exists(b.Ruta("net.cfg")), danado);
  // Sin activity.log el arranque completo apagaría "Informe": no llegó hasta ahí.
  QVERIFY(b.Etiqueta("lblInforme")->isEnabled());
  QCoreApplication::removePostedEvents(nullptr, QEvent::MetaCall);
  b.ventana->Usar(*b.puertos);
}

QTEST_MAIN(SenalesTest)
#include "senales_test.moc"
