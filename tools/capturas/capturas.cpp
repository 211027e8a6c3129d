// SPDX-License-Identifier: GPL-3.0-or-later
// Capturas de las ventanas de verdad en un Xvfb propio, con trayer como área de notificación y
// openbox para los marcos: la ventana desconectada y conectada, el informe y las dos preguntas de
// precio; los dos dibujos del ícono, su menú, el mensaje de la línea cortada, la marca del foco, el
// menú de la ventana, un informe largo y el gráfico de gastos, también vacío. Escribe los PNG en el
// directorio que se le da.

#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <cstdio>

#include "banco.h"
#include "dialogos_qt.h"
#include "icono.h"
#include "opciones.h"
#include "registro.h"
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
    std::fprintf(stderr, "no se pudo escribir %s\n", qPrintable(ruta));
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

void Guardar(const QImage& imagen, const QString& nombre) {
  const QString ruta = destino.filePath(nombre);
  if (!imagen.save(ruta)) {
    std::fprintf(stderr, "no se pudo escribir %s\n", qPrintable(ruta));
    todoBien = false;
  }
}

QSystemTrayIcon* IconoDe(Banco& b) { return b.ventana->Icono().findChild<QSystemTrayIcon*>(); }

// La esquina de la pantalla con el área de notificación, agrandada para que se vea la luz.
QImage Bandeja() {
  const QRect pantalla = QGuiApplication::primaryScreen()->geometry();
  const QImage esquina =
      QGuiApplication::primaryScreen()->grabWindow(0, pantalla.width() - 96, pantalla.height() - 28, 96, 28).toImage();
  return esquina.scaled(esquina.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// Los dos dibujos del ícono en los tamaños que pide un área de notificación, en color y en gris,
// agrandados cuatro veces: desconectado a la izquierda de cada par, conectado a la derecha.
void DibujosDelIcono() {
  constexpr int kZoom = 4, kMargen = 16;
  const int lados[] = {16, 24, 32, 48};
  int ancho = kMargen;
  for (const int lado : lados) ancho += 2 * (lado * kZoom + kMargen) + kMargen;
  QImage hoja(ancho, 2 * (48 * kZoom + kMargen) + kMargen, QImage::Format_ARGB32);
  hoja.fill(Qt::white);
  QPainter pintor(&hoja);
  for (int fila = 0; fila < 2; ++fila) {
    int x = kMargen;
    for (const int lado : lados) {
      for (const bool conectado : {false, true}) {
        QImage dibujo = IconoDeLaBandeja(conectado).pixmap(lado).toImage().convertToFormat(QImage::Format_ARGB32);
        if (fila == 1) {
          for (int yy = 0; yy < dibujo.height(); ++yy)
            for (int xx = 0; xx < dibujo.width(); ++xx) {
              const QRgb p = dibujo.pixel(xx, yy);
              dibujo.setPixel(xx, yy, qRgba(qGray(p), qGray(p), qGray(p), qAlpha(p)));
            }
        }
        pintor.drawImage(QRect(x, kMargen + fila * (48 * kZoom + kMargen), lado * kZoom, lado * kZoom), dibujo);
        x += lado * kZoom + kMargen;
      }
      x += kMargen;
    }
  }
  pintor.end();
  Guardar(hoja, QStringLiteral("iconos.png"));
}

void VentanaPrincipal() {
  Banco b;
  b.Escribir("activity.log", kRegistroDeMuestra);
  // Con horario y límite, el menú del ícono muestra las tres líneas de cifras.
  b.Escribir("horario.cfg", "lun-vie 22:00-08:00\r\nsáb 13:00-24:00\r\ndom 00:00-24:00\r\n");
  b.Escribir("limite.cfg", "20.00,avisar\r\n");
  b.Arrancar();
  if (!QTest::qWaitForWindowExposed(b.ventana.get())) todoBien = false;
  Capturar(QStringLiteral("ventana-desconectada.png"));
  const QImage apagado = Bandeja();

  b.Clic("lblConectar");
  b.Pulsos(207);
  Capturar(QStringLiteral("ventana-conectada.png"));
  const QImage encendido = Bandeja();
  QImage bandejas(apagado.width() * 2 + 16, apagado.height(), QImage::Format_ARGB32);
  bandejas.fill(Qt::white);
  QPainter(&bandejas).drawImage(0, 0, apagado);
  QPainter(&bandejas).drawImage(apagado.width() + 16, 0, encendido);
  Guardar(bandejas, QStringLiteral("bandeja.png"));

  // El menú del ícono mientras se mide: "Conectar" y "Cambiar precios…" no responden.
  QMenu* menu = IconoDe(b)->contextMenu();
  emit menu->aboutToShow();
  const QRect icono = IconoDe(b)->geometry();
  menu->popup(icono.topLeft() - QPoint(menu->sizeHint().width() - icono.width(), menu->sizeHint().height()));
  Capturar(QStringLiteral("menu-icono.png"));
  menu->hide();
  b.Clic("lblCortar");

  b.Clic("lblInforme");
  Capturar(QStringLiteral("informe.png"));
}

// El mensaje cuando la línea se corta sola con la ventana oculta.
void LineaCortada() {
  Banco b;
  b.Arrancar();
  if (!QTest::qWaitForWindowExposed(b.ventana.get())) todoBien = false;
  b.Clic("lblConectar");
  b.Pulsos(12 * 60 + 7);
  b.Clic("lblControlMin");
  b.marcado.conectado = false;
  b.Pulsos(1);
  QTest::qWait(600);
  Capturar(QStringLiteral("aviso-linea-cortada.png"));
}

// La marca del foco, una vez que se usa el teclado, y el menú del clic derecho en la ventana.
void TecladoYMenuDeLaVentana() {
  Banco b;
  b.Arrancar();
  if (!QTest::qWaitForWindowExposed(b.ventana.get())) todoBien = false;
  b.ventana->activateWindow();
  if (!QTest::qWaitForWindowActive(b.ventana.get())) todoBien = false;
  b.Etiqueta("lblConectar")->setFocus();
  QTest::keyClick(b.Etiqueta("lblConectar"), Qt::Key_Tab);
  QTest::keyClick(b.Etiqueta("lblCortar"), Qt::Key_Tab);
  Capturar(QStringLiteral("ventana-teclado.png"));

  QTest::mouseClick(b.ventana.get(), Qt::LeftButton, {}, QPoint(150, 30));
  const QPoint lugar(150, 30);
  QContextMenuEvent clic(QContextMenuEvent::Mouse, lugar, b.ventana->mapToGlobal(lugar));
  QApplication::sendEvent(b.ventana.get(), &clic);
  Capturar(QStringLiteral("menu-ventana.png"));
  if (auto* menu = b.ventana->findChild<QMenu*>(QStringLiteral("menuVentana"))) menu->hide();
}

// Un informe de más de un año: se abre mostrando lo último, sin barra horizontal.
void InformeLargo() {
  Banco b;
  QByteArray registro;
  const FechaHora comienzo = CrearFechaHora(2023, 3, 1, 21, 10, 0);
  for (int i = 0; i < 430; ++i) {
    const FechaHora inicio = comienzo + std::chrono::days(i);
    const int minutos = 5 + (i * 37) % 80;
    registro += QByteArray::fromStdString(TextoRegistro(
        RegistroSesion{inicio, inicio + std::chrono::minutes(minutos) + std::chrono::seconds(i % 60),
                       static_cast<float>(minutos), static_cast<float>(static_cast<double>(0.0125f) * minutos)}));
  }
  b.Escribir("activity.log", registro);
  b.Arrancar();
  b.Clic("lblInforme");
  Capturar(QStringLiteral("informe-largo.png"));
}

// El gráfico desde el menú de la ventana, ya a la vista; nada si no se abrió.
QWidget* AbrirGrafico(Banco& b) {
  const QPoint lugar(150, 30);
  QContextMenuEvent clic(QContextMenuEvent::Mouse, lugar, b.ventana->mapToGlobal(lugar));
  QApplication::sendEvent(b.ventana.get(), &clic);
  auto* menu = b.ventana->findChild<QMenu*>(QStringLiteral("menuVentana"));
  QAction* abrir = menu ? menu->findChild<QAction*>(QStringLiteral("Grafico")) : nullptr;
  if (!abrir) return nullptr;
  menu->hide();
  abrir->trigger();
  QTest::qWait(100);
  QWidget* grafico = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == u"frmGrafico" && w->isVisible()) grafico = w;
  }
  return grafico && QTest::qWaitForWindowExposed(grafico) ? grafico : nullptr;
}

// El gráfico de gastos sobre trece meses de uso, con días sin conexiones: las barras por mes, las
// de cada día con el detalle de una bajo el puntero, y la tabla.
void Grafico() {
  Banco b;
  QByteArray registro;
  const FechaHora comienzo = CrearFechaHora(2023, 4, 1, 20, 0, 0);
  for (int i = 0; i < 406; ++i) {
    if (i % 9 == 4 || i % 13 == 7) continue;  // días sin conexiones
    const FechaHora inicio = comienzo + std::chrono::days(i) + std::chrono::minutes((i * 17) % 120);
    const int minutos = 10 + (i * 37) % 70 + (i / 30) * 3;
    registro += QByteArray::fromStdString(
        TextoRegistro(RegistroSesion{inicio, inicio + std::chrono::minutes(minutos), static_cast<float>(minutos),
                                     static_cast<float>(static_cast<double>(0.0125f) * minutos)}));
  }
  b.Escribir("activity.log", registro);
  b.Arrancar();
  QWidget* grafico = AbrirGrafico(b);
  auto* pestanas = grafico ? grafico->findChild<QTabWidget*>(QStringLiteral("pestanas")) : nullptr;
  if (!pestanas) {
    todoBien = false;
    return;
  }
  Capturar(QStringLiteral("grafico-meses.png"));
  pestanas->setCurrentIndex(1);
  auto* dias = grafico->findChild<QChartView*>(QStringLiteral("graficoDias"));
  auto* serie = qobject_cast<QBarSeries*>(dias->chart()->series().value(0));
  if (serie && serie->count() == 1) {
    const QBarSet* valores = serie->barSets().front();
    const int barra = valores->count() - 3;
    const QPoint punto = dias->mapFromScene(dias->chart()->mapToPosition(QPointF(barra, valores->at(barra) / 2)));
    QTest::mouseMove(dias->viewport(), QPoint(0, 0));
    QTest::mouseMove(dias->viewport(), punto);
    QCursor::setPos(dias->viewport()->mapToGlobal(punto));
  }
  Capturar(QStringLiteral("grafico-dias.png"));
  QToolTip::hideText();
  pestanas->setCurrentIndex(2);
  Capturar(QStringLiteral("grafico-tabla.png"));
  grafico->close();
}

// El gráfico antes de la primera conexión, sin activity.log: vacío, con su renglón y sin aviso.
void GraficoVacio() {
  Banco b(true, false);
  b.Arrancar();
  QWidget* grafico = AbrirGrafico(b);
  auto* pestanas = grafico ? grafico->findChild<QTabWidget*>(QStringLiteral("pestanas")) : nullptr;
  if (!pestanas) {
    todoBien = false;
    return;
  }
  pestanas->setCurrentIndex(1);
  Capturar(QStringLiteral("grafico-vacio.png"));
  grafico->close();
}

// El cuadro de "Horario de hora baja…" sin horario.cfg, con el ejemplo, y el aviso del 80 % del límite.
void HorarioYLimite() {
  {
    Banco b;
    DialogosQt dialogos(b.ventana.get());
    Puertos puertos{b.marcado, *b.temporizador, dialogos, b.reloj, b.regional, b.disco, b.programa};
    b.Arrancar();
    if (!QTest::qWaitForWindowExposed(b.ventana.get())) todoBien = false;
    QTimer::singleShot(300, [] {
      if (auto* cuadro = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        Capturar(QStringLiteral("horario-editar.png"));
        cuadro->reject();
      } else {
        todoBien = false;
      }
    });
    EditarHorario(b.estado, puertos);
  }
  Banco b;
  b.Escribir("activity.log", "#2024-05-02 20:15:10#,#2024-05-02 21:02:44#,47,0.79\r\n");
  b.Escribir("limite.cfg", "1.00,avisar\r\n");
  b.Arrancar();
  if (!QTest::qWaitForWindowExposed(b.ventana.get())) todoBien = false;
  b.Clic("lblConectar");
  b.Clic("lblControlMin");
  b.Pulsos(60);  // $ 0,79 del registro y $ 0,01 del primer minuto: el 80 % de $ 1,00
  QTest::qWait(600);
  Capturar(QStringLiteral("aviso-limite.png"));
  b.ventana->Mostrar();
  b.Clic("lblCortar");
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
    std::fprintf(stderr, "no se pudo arrancar Xvfb, trayer y openbox\n");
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
    DibujosDelIcono();
    VentanaPrincipal();
    LineaCortada();
    TecladoYMenuDeLaVentana();
    InformeLargo();
    Grafico();
    GraficoVacio();
    Precios();
    HorarioYLimite();
  }
  return todoBien ? 0 : 1;
}
