// SPDX-License-Identifier: GPL-3.0-or-later
// frmMain con un área de notificación de verdad (trayer en un Xvfb propio): ocultar, volver, y
// qué pasa cuando el área desaparece o reaparece mientras el programa corre.

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <QToolTip>
#include <QTreeView>

#include <cstdio>
#include <cstdlib>

#include "banco.h"
#include "frm_informes.h"
#include "icono.h"
#include "imagen.h"
#include "textos.h"
#include "tray.h"
#include "xvfb.h"

namespace {

QSystemTrayIcon* IconoDe(Banco& b) { return b.ventana->Icono().findChild<QSystemTrayIcon*>(); }

const QStringList kMenu{"Mostrar",
                        "Conectar",
                        "Cortar",
                        "Informe",
                        textos::kGraficoDeGastos,
                        textos::kCambiarPrecios,
                        textos::kHorarioDeHoraBaja,
                        textos::kLimiteDeGasto,
                        "Cerrar"};

// Las órdenes del menú que responderían si se abriera ahora.
QStringList Habilitadas(Banco& b) {
  QMenu* menu = IconoDe(b)->contextMenu();
  emit menu->aboutToShow();
  QStringList habilitadas;
  for (QAction* accion : menu->actions()) {
    if (!accion->isSeparator() && accion->isEnabled()) habilitadas << accion->text();
  }
  return habilitadas;
}

QStringList Sin(QStringList lista, const QStringList& quitar) {
  for (const QString& q : quitar) lista.removeAll(q);
  return lista;
}

void Elegir(Banco& b, const QString& texto) {
  for (QAction* accion : IconoDe(b)->contextMenu()->actions()) {
    if (accion->text() == texto) {
      accion->trigger();
      return;
    }
  }
  QFAIL(qPrintable(QStringLiteral("no está en el menú: %1").arg(texto)));
}

bool MismaImagen(const QIcon& a, const QIcon& b, int lado) {
  return a.pixmap(lado).toImage().convertToFormat(QImage::Format_ARGB32) ==
         b.pixmap(lado).toImage().convertToFormat(QImage::Format_ARGB32);
}

// El mensaje del área de notificación a la vista, o nada.
QWidget* MensajeALaVista() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (QByteArray(w->metaObject()->className()) == "QBalloonTip" && w->isVisible()) return w;
  }
  return nullptr;
}

QStringList TextosDe(QWidget* w) {
  QStringList textos;
  for (QLabel* l : w->findChildren<QLabel*>()) {
    if (!l->text().isEmpty()) textos << l->text();
  }
  return textos;
}

frmInformes* InformeAbierto() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* informe = qobject_cast<frmInformes*>(w); informe && informe->isVisible()) return informe;
  }
  return nullptr;
}

// El ícono ya en su lugar: trayer lo pone en el borde de abajo. Antes de acomodarlo, Qt da por un
// momento una geometría válida en la esquina de arriba, donde el puntero no encontraría nada.
bool EnLaBandeja(QSystemTrayIcon* icono) {
  const QRect lugar = icono->geometry();
  const QRect pantalla = QGuiApplication::primaryScreen()->geometry();
  return lugar.isValid() && lugar.bottom() >= pantalla.bottom() - 40 && pantalla.contains(lugar);
}

// Cuántos píxeles de la luz encendida hay en el ícono, tal como está en la pantalla.
int LuzEnPantalla(QSystemTrayIcon* icono) {
  const QRect lugar = icono->geometry();
  const QImage pantalla =
      QGuiApplication::primaryScreen()->grabWindow(0, lugar.x(), lugar.y(), lugar.width(), lugar.height()).toImage();
  return ContarColor(pantalla, pantalla.rect(), QColor(0x4c, 0xff, 0x4c), 40);
}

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
  void dosDibujosQueSeDistinguenEnGris();
  void laLuzDelIconoSigueALaConexion();
  void menuHabilitadoComoLaVentana();
  void menuMientrasEsperaUnCuadro();
  void ordenesDelMenuComoLosClics();
  void avisoCuandoLaLineaSeCortaSola();
  void sinAvisoCuandoCortaElUsuario();
  void avisosDelLimiteConYSinArea();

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
  QCOMPARE(IconoDe(b)->toolTip(), QString(textos::kDesconectado));
  QVERIFY(!IconoDe(b)->icon().isNull());
  QVERIFY(MismaImagen(IconoDe(b)->icon(), IconoDeLaBandeja(false), 16));
  QMenu* menu = IconoDe(b)->contextMenu();
  QVERIFY(menu);
  QStringList textos;
  for (QAction* accion : menu->actions()) {
    if (!accion->isSeparator()) textos << accion->text();
  }
  QCOMPARE(textos, kMenu);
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
  QTRY_VERIFY_WITH_TIMEOUT(EnLaBandeja(icono), 5000);

  // El puntero llega al ícono, como el de una persona, y el tooltip se abre.
  const QPoint centro = icono->geometry().center();
  QCursor::setPos(centro + QPoint(-3, 0));
  QCursor::setPos(centro);
  QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 5000);
  QCOMPARE(QToolTip::text(), QString(textos::kDesconectado));

  // Mientras sigue abierto muestra cada pulso, sin que haga falta mover el puntero.
  b.Pulsos(1);
  QCOMPARE(QToolTip::text(), QStringLiteral("Cronotasa - Gastado hasta el momento:$0,00"));
  b.Pulsos(1);
  QCOMPARE(QToolTip::text(), QStringLiteral("Cronotasa - 00:00:02"));
  QVERIFY(QToolTip::isVisible());
  b.marcado.conectado = false;  // la línea se corta: el pulso cuelga
  b.Pulsos(1);
  QCOMPARE(QToolTip::text(), QString(textos::kDesconectado));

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
  // Para un lector de pantalla, "_" dice adónde va la ventana.
  auto nombreDeOcultar = [&b] {
    return QAccessible::queryAccessibleInterface(b.Etiqueta("lblControlMin"))->text(QAccessible::Name);
  };
  QCOMPARE(nombreDeOcultar(), QStringLiteral("Ocultar en el área de notificación"));
  b.Clic("lblControlMin");
  QVERIFY(!b.ventana->isVisible());

  // Sin área, oculta quedaría inalcanzable: vuelve sola, ahora con lugar en la barra de tareas.
  x_.StopTray();
  QTRY_VERIFY_WITH_TIMEOUT(b.ventana->isVisible(), 10000);
  QCOMPARE(b.ventana->windowType(), Qt::Window);
  QCOMPARE(nombreDeOcultar(), QStringLiteral("Minimizar a la barra de tareas"));
  b.Clic("lblControlMin");
  QVERIFY(b.ventana->isMinimized());
  QVERIFY(!b.ventana->isHidden());

  // Con el área de vuelta, "_" oculta otra vez y deja la barra de tareas.
  QVERIFY(x_.StartTray());
  QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
  QTRY_COMPARE(nombreDeOcultar(), QStringLiteral("Ocultar en el área de notificación"));
  b.Clic("lblControlMin");
  QVERIFY(b.ventana->isHidden());
  QCOMPARE(b.ventana->windowType(), Qt::Tool);
  emit IconoDe(b)->activated(QSystemTrayIcon::Trigger);
  QVERIFY(b.ventana->isVisible());
}

void BandejaTest::dosDibujosQueSeDistinguenEnGris() {
  const QIcon conectado = IconoDeLaBandeja(true), desconectado = IconoDeLaBandeja(false);
  for (const int lado : {16, 24, 32, 48}) {
    const QImage a = conectado.pixmap(lado).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage d = desconectado.pixmap(lado).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(a.size(), QSize(lado, lado));
    QCOMPARE(d.size(), QSize(lado, lado));
    // La luz: en gris, una mancha clara contra una oscura, de al menos un noveno del cuadrante.
    int distintos = 0;
    for (int y = 0; y < lado; ++y) {
      for (int x = 0; x < lado; ++x) {
        const QRgb pa = a.pixel(x, y), pd = d.pixel(x, y);
        const bool enLaLuz = x >= lado / 2 && y < lado / 2;
        if (!enLaLuz) {
          // El resto del dibujo es el mismo: se reconoce el programa en los dos.
          QVERIFY2(pa == pd, qPrintable(QStringLiteral("%1 px: distintos en %2,%3").arg(lado).arg(x).arg(y)));
          continue;
        }
        if (qGray(pa) - qGray(pd) > 80 && qAlpha(pa) > 200 && qAlpha(pd) > 200) ++distintos;
      }
    }
    QVERIFY2(distintos >= lado * lado / 36, qPrintable(QStringLiteral("%1 px: %2 píxeles").arg(lado).arg(distintos)));
  }
  // Fuera de la luz es el dibujo del programa.
  const QImage programa = IconoDelPrograma().pixmap(48).toImage().convertToFormat(QImage::Format_ARGB32);
  const QImage bandeja = IconoDeLaBandeja(false).pixmap(48).toImage().convertToFormat(QImage::Format_ARGB32);
  QCOMPARE(programa.copy(0, 24, 48, 24), bandeja.copy(0, 24, 48, 24));
}

void BandejaTest::laLuzDelIconoSigueALaConexion() {
  Banco b;
  b.Arrancar();
  QSystemTrayIcon* icono = IconoDe(b);
  QTRY_VERIFY_WITH_TIMEOUT(EnLaBandeja(icono), 5000);
  QTRY_COMPARE_WITH_TIMEOUT(LuzEnPantalla(icono), 0, 5000);
  b.Clic("lblConectar");
  QVERIFY(MismaImagen(icono->icon(), IconoDeLaBandeja(true), 16));
  QTRY_VERIFY_WITH_TIMEOUT(LuzEnPantalla(icono) >= 4, 5000);
  b.Pulsos(2);
  QVERIFY(MismaImagen(icono->icon(), IconoDeLaBandeja(true), 24));
  b.Clic("lblCortar");
  QVERIFY(MismaImagen(icono->icon(), IconoDeLaBandeja(false), 24));
  QTRY_COMPARE_WITH_TIMEOUT(LuzEnPantalla(icono), 0, 5000);
  // También cuando la línea se corta sola.
  b.Clic("lblConectar");
  QVERIFY(MismaImagen(icono->icon(), IconoDeLaBandeja(true), 16));
  b.marcado.conectado = false;
  b.Pulsos(1);
  QVERIFY(MismaImagen(icono->icon(), IconoDeLaBandeja(false), 16));
  QTRY_COMPARE_WITH_TIMEOUT(LuzEnPantalla(icono), 0, 5000);
}

void BandejaTest::menuHabilitadoComoLaVentana() {
  {
    Banco b;
    b.Arrancar();
    // Al arrancar "Cortar" responde, como su etiqueta.
    QCOMPARE(Habilitadas(b), kMenu);
    b.Clic("lblConectar");
    QCOMPARE(Habilitadas(b),
             Sin(kMenu, {"Conectar", textos::kCambiarPrecios, textos::kHorarioDeHoraBaja, textos::kLimiteDeGasto}));
    b.Clic("lblCortar");
    QCOMPARE(Habilitadas(b), Sin(kMenu, {"Cortar"}));
  }
  {
    Banco b(true, false);  // sin registro, "Informe" no responde en toda la ejecución
    b.Arrancar();
    QCOMPARE(Habilitadas(b), Sin(kMenu, {"Informe"}));
    b.Clic("lblConectar");
    b.Pulsos(61);
    b.Clic("lblCortar");
    QCOMPARE(Habilitadas(b), Sin(kMenu, {"Informe", "Cortar"}));
  }
  {
    Banco b(false, true);  // un precio rechazado: "Conectar" no responde
    b.dialogos.respuestas = {std::string("0"), std::string("0,0118")};
    b.Arrancar();
    QCOMPARE(Habilitadas(b), Sin(kMenu, {"Conectar"}));
    b.Clic("lblCortar");
    QCOMPARE(Habilitadas(b), Sin(kMenu, {"Conectar", "Cortar"}));
  }
}

void BandejaTest::menuMientrasEsperaUnCuadro() {
  Banco b;
  b.Arrancar();
  // Mientras un cuadro modal espera, la ventana no responde: el menú solo la muestra.
  QDialog cuadro;
  cuadro.setModal(true);
  cuadro.show();
  QCOMPARE(QApplication::activeModalWidget(), &cuadro);
  QCOMPARE(Habilitadas(b), QStringList({"Mostrar"}));
  Elegir(b, QStringLiteral("Conectar"));
  Elegir(b, QStringLiteral("Cerrar"));
  QCOMPARE(b.marcado.marcados, 0);
  QCOMPARE(b.programa.terminado, 0);
  cuadro.hide();
  QCOMPARE(Habilitadas(b), kMenu);
}

void BandejaTest::ordenesDelMenuComoLosClics() {
  Banco b;
  b.Escribir("activity.log", "#2024-05-10 09:00:00#,#2024-05-10 09:12:30#,12,0.15\r\n");
  b.Arrancar();
  b.Clic("lblControlMin");
  QVERIFY(!b.ventana->isVisible());

  // Todo desde el ícono, con la ventana oculta.
  Elegir(b, QStringLiteral("Conectar"));
  QCOMPARE(b.marcado.marcados, 1);
  QVERIFY(b.ventana->Temporizador().isActive());
  QVERIFY(!b.Etiqueta("lblConectar")->isEnabled());
  Elegir(b, QStringLiteral("Conectar"));  // ya no responde
  QCOMPARE(b.marcado.marcados, 1);
  b.Pulsos(61);

  Elegir(b, QStringLiteral("Cerrar"));
  QCOMPARE(b.programa.terminado, 0);
  QCOMPARE(b.dialogos.mensajes.size(), std::size_t{1});
  QCOMPARE(b.dialogos.mensajes[0].texto, std::string(textos::kDebeCortar));
  QCOMPARE(b.dialogos.mensajes[0].titulo, std::string(textos::kAtencion));
  QVERIFY(b.ventana->Temporizador().isActive());

  Elegir(b, QStringLiteral("Cortar"));
  QCOMPARE(b.marcado.colgados, 1);
  QVERIFY(!b.ventana->Temporizador().isActive());
  QCOMPARE(b.Leer("activity.log").count('\n'), 2);
  QVERIFY(!b.ventana->isVisible());

  Elegir(b, QStringLiteral("Informe"));
  frmInformes* informe = InformeAbierto();
  QVERIFY(informe);
  QCOMPARE(informe->findChild<QTreeView*>(QStringLiteral("lvInforme"))->model()->rowCount(), 2);
  informe->close();

  // Los precios, desde el ícono: las dos preguntas con los de ahora, y net.cfg con los nuevos.
  b.dialogos.respuestas = {std::string("0,02"), std::string("0,015")};
  Elegir(b, QString(textos::kCambiarPrecios));
  QCOMPARE(b.dialogos.preguntas.size(), std::size_t{2});
  QCOMPARE(b.dialogos.preguntas[0].predeterminado, std::string("0,0125"));
  QCOMPARE(b.dialogos.preguntas[1].predeterminado, std::string("0,0118"));
  QCOMPARE(b.Leer("net.cfg"), QByteArray("0.02,0.015\r\n"));

  Elegir(b, QStringLiteral("Mostrar"));
  QVERIFY(b.ventana->isVisible());
  Elegir(b, QStringLiteral("Cerrar"));
  QCOMPARE(b.programa.terminado, 1);
  QCOMPARE(b.dialogos.mensajes.size(), std::size_t{1});
}

void BandejaTest::avisoCuandoLaLineaSeCortaSola() {
  Banco b;
  b.Arrancar();
  QVERIFY(QTest::qWaitForWindowExposed(b.ventana.get()));
  b.Clic("lblConectar");
  b.Pulsos(65);
  b.Clic("lblControlMin");
  QVERIFY(!b.ventana->isVisible());
  QCOMPARE(MensajeALaVista(), nullptr);

  b.marcado.conectado = false;
  b.Pulsos(1);
  QVERIFY(!b.ventana->Temporizador().isActive());
  QTRY_VERIFY_WITH_TIMEOUT(MensajeALaVista() != nullptr, 5000);
  const QStringList textos = TextosDe(MensajeALaVista());
  QVERIFY2(textos.contains(QStringLiteral("Se cortó la línea")), qPrintable(textos.join('|')));
  QVERIFY2(textos.contains(QStringLiteral("Conectado durante:00:01:05\nGastado hasta el momento:$0,01")),
           qPrintable(textos.join('|')));
  // Lo mismo que quedó en la ventana, que sigue oculta hasta que se la pida.
  QCOMPARE(b.Etiqueta("lblTiempo")->text(), QStringLiteral("Conectado durante:00:01:05"));
  QCOMPARE(b.Etiqueta("lblGasto")->text(), QStringLiteral("Gastado hasta el momento:$0,01"));
  QVERIFY(!b.ventana->isVisible());
  QVERIFY(b.dialogos.mensajes.empty());
  // Su cruz de cierre tiene un nombre para un lector de pantalla.
  QStringList cierres;
  for (QPushButton* boton : MensajeALaVista()->findChildren<QPushButton*>()) {
    cierres << QAccessible::queryAccessibleInterface(boton)->text(QAccessible::Name);
  }
  QCOMPARE(cierres, QStringList({"Cerrar el aviso"}));

  // Un clic en el mensaje trae la ventana.
  QWidget* mensaje = MensajeALaVista();
  QTest::mouseClick(mensaje, Qt::LeftButton, {}, QPoint(mensaje->width() / 2, mensaje->height() / 2));
  QTRY_VERIFY_WITH_TIMEOUT(b.ventana->isVisible(), 5000);
  QTRY_COMPARE_WITH_TIMEOUT(MensajeALaVista(), nullptr, 5000);
}

void BandejaTest::sinAvisoCuandoCortaElUsuario() {
  Banco b;
  b.Arrancar();
  for (const char* como : {"lblCortar", "Cortar del menú"}) {
    b.Clic("lblConectar");
    b.Pulsos(65);
    if (QByteArray(como) == "lblCortar") {
      b.Clic("lblCortar");
    } else {
      Elegir(b, QStringLiteral("Cortar"));
    }
    QVERIFY(!b.ventana->Temporizador().isActive());
    QTest::qWait(300);
    QVERIFY2(MensajeALaVista() == nullptr, como);
  }
}

// Los avisos del límite llegan por el área de notificación; sin ella, en un cuadro que no es
// modal: el medidor sigue y los comandos responden mientras está abierto.
void BandejaTest::avisosDelLimiteConYSinArea() {
  Banco b;
  b.Escribir("net.cfg", "0.1,0.05\r\n");
  b.Escribir("activity.log", "#2024-05-02 20:15:10#,#2024-05-02 21:02:44#,47,0.79\r\n");
  b.Escribir("limite.cfg", "1.00,avisar\r\n");
  b.Arrancar();
  QVERIFY(QTest::qWaitForWindowExposed(b.ventana.get()));
  b.Clic("lblConectar");
  b.Clic("lblControlMin");
  b.Pulsos(60);  // $ 0,79 + $ 0,10: pasa el 80 %
  QTRY_VERIFY_WITH_TIMEOUT(MensajeALaVista() != nullptr, 5000);
  const QStringList textos = TextosDe(MensajeALaVista());
  QVERIFY2(textos.contains(QStringLiteral("Límite de gasto")), qPrintable(textos.join('|')));
  QVERIFY2(textos.contains(QStringLiteral("Este mes lleva gastados $ 0,89 de su límite de $ 1,00.")),
           qPrintable(textos.join('|')));
  QVERIFY(b.ventana->Temporizador().isActive());
  QVERIFY(b.dialogos.mensajes.empty());

  x_.StopTray();
  QTRY_VERIFY_WITH_TIMEOUT(b.ventana->isVisible(), 10000);
  b.Pulsos(2 * 60);  // $ 1,09: llegó
  QMessageBox* cuadro = nullptr;
  QTRY_VERIFY_WITH_TIMEOUT(
      (cuadro = b.ventana->findChild<QMessageBox*>(QStringLiteral("AvisarLimite"))) && cuadro->isVisible(), 5000);
  QCOMPARE(cuadro->text(), QStringLiteral("Este mes llegó a su límite de gasto de $ 1,00: lleva gastados $ 1,09."));
  QCOMPARE(QApplication::activeModalWidget(), nullptr);
  b.Pulsos(2);
  QCOMPARE(b.Etiqueta("lblTiempo")->text(), QStringLiteral("Conectado durante:00:03:02"));
  b.Clic("lblCortar");
  QVERIFY(!b.ventana->Temporizador().isActive());
  cuadro->close();
  QTRY_VERIFY(!b.ventana->findChild<QMessageBox*>(QStringLiteral("AvisarLimite")));
}

int main(int argc, char** argv) {
  XvfbServer x;
  if (!x.Start("640x480x24") || !x.StartTray()) {
    std::fprintf(stderr, "no se pudo arrancar Xvfb y trayer\n");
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
