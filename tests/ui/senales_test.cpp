// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM, SIGINT y SIGHUP dentro del proceso, con la ventana y el programa de verdad: una conexión
// medida queda registrada y colgada, y el programa termina.

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <csignal>

#include "banco.h"
#include "fin_forzado.h"

class SenalesTest : public QObject {
  Q_OBJECT

 private slots:
  void terminar_data();
  void terminar();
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

  QTimer::singleShot(0, [senal] { std::raise(senal); });
  QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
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

QTEST_MAIN(SenalesTest)
#include "senales_test.moc"
