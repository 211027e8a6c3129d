// SPDX-License-Identifier: GPL-3.0-or-later
// Capturas de las ventanas de verdad en un Xvfb propio, con trayer como área de notificación y
// openbox para los marcos: la ventana desconectada y conectada, el informe y las dos preguntas de
// precio. Escribe los PNG en el directorio que se le da.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <cstdio>

#include "banco.h"
#include "dialogos_qt.h"
#include "icono.h"
#include "tray.h"
#include "xvfb.h"

namespace {

QDir destino;
bool todoBien = true;

void Capturar(const QString& nombre) {
  QTest::qWait(400);  // que el ícono se acomode en la bandeja y todo se pinte
  const QPixmap pantalla = QGuiApplication::primaryScreen()->grabWindow(0);
  const QString ruta = destino.filePath(nombre);
  if (!pantalla.save(ruta)) {
    std::fprintf(stderr, "could not write %s\n", qPrintable(ruta));
    todoBien = false;
  }
}

// Un registro de muestra alrededor del «ahora» falso del banco (10/5/2024).
const QByteArray kRegistroDeMuestra =
    "#2024-04-02 20:15:10#,#2024-04-02 21:02:44#,47,0.5875\r\n"
    "#2024-04-20 10:01:00#,#2024-04-20 10:31:05#,30,0.375\r\n"
    "#2024-04-28 22:40:12#,#2024-04-28 23:05:50#,25,0.3125\r\n"
    "#2024-05-03#,#2024-05-03 00:18:31#,18,0.225\r\n"
    "#2024-05-06 18:05:40#,#2024-05-06 18:41:02#,35,0.4375\r\n"
    "#2024-05-08 09:12:00#,#2024-05-08 09:20:30#,8,0.1\r\n"
    "#2024-05-09 23:59:00#,#2024-05-10 00:11:10#,12,0.15\r\n"
    "#2024-05-10 08:30:00#,#2024-05-10 08:42:20#,12,0.15\r\n"
    "#2024-05-10 13:02:10#,#2024-05-10 13:07:11#,5,0.0625\r\n";

void VentanaPrincipal() {
  Banco b;
  b.Escribir("activity.log", kRegistroDeMuestra);
  b.Arrancar();
  if (!QTest::qWaitForWindowExposed(b.ventana.get())) todoBien = false;
  Capturar(QStringLiteral("ventana-desconectada.png"));

  b.Clic("lblConectar");
  b.Pulsos(207);
  Capturar(QStringLiteral("ventana-conectada.png"));
  b.Clic("lblCortar");

  b.Clic("lblInforme");
  Capturar(QStringLiteral("informe.png"));
}

// Las preguntas del primer arranque, con los cuadros de verdad: se captura cada una y se la acepta.
void Precios() {
  Banco b(false, true);
  DialogosQt dialogos;
  Puertos puertos{b.marcado, *b.temporizador, dialogos, b.reloj, b.regional, b.disco, b.programa};
  b.ventana->Usar(puertos);
  int pregunta = 0;
  QTimer vigia;
  vigia.setInterval(100);
  QObject::connect(&vigia, &QTimer::timeout, [&] {
    auto* cuadro = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
    if (!cuadro || !cuadro->isVisible()) return;
    vigia.stop();
    Capturar(pregunta++ == 0 ? QStringLiteral("precio-alta.png") : QStringLiteral("precio-baja.png"));
    cuadro->accept();
    vigia.start();
  });
  vigia.start();
  b.Arrancar();
  vigia.stop();
  b.ventana->Usar(*b.puertos);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  XvfbServer x;
  if (!x.Start("640x480x24") || !x.StartTray() || !x.StartWindowManager()) {
    std::fprintf(stderr, "could not start Xvfb, trayer and openbox\n");
    return 1;
  }
  {
    QApplication aplicacion(argc, argv);
    QApplication::setApplicationName(QStringLiteral("cronotasa"));
    QApplication::setWindowIcon(IconoDelPrograma());
    destino = QDir(QString::fromLocal8Bit(argv[1]));
    QElapsedTimer espera;
    espera.start();
    while (!QSystemTrayIcon::isSystemTrayAvailable() && espera.elapsed() < 10000) QTest::qWait(50);
    VentanaPrincipal();
    Precios();
  }
  return todoBien ? 0 : 1;
}
