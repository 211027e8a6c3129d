// SPDX-License-Identifier: GPL-3.0-or-later
// frmMain de verdad, sin pantalla: medidas, colores, apariencias, arranque, cierre, ocultar y el informe.

#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTreeView>

#include "banco.h"
#include "cuadros.h"
#include "dialogos_qt.h"
#include "frm_informes.h"
#include "imagen.h"
#include "textos.h"
#include "tray.h"

namespace {

// The tests compare these colours with widget palettes and with pixels of the rendered window, so
// a palette change in the window has to be repeated here. kPervinca and kGris are also the active
// and inactive pair that VerificarApariencia tells apart.
const QColor kFondo(255, 192, 128);
const QColor kAmarillo(255, 255, 192);
const QColor kMarino(0, 0, 128);
const QColor kPervinca(128, 128, 255);
const QColor kGris(128, 128, 128);
const QColor kAzul(0, 0, 255);
const QColor kBlanco(255, 255, 255);
const QColor kNegro(0, 0, 0);

// A widget's palette() answers for its current state, so on a disabled label this reads the
// Disabled colour. That is how sinRegistroAlArrancar and precioRechazado notice a command that
// turned grey just because it was disabled.
QColor ColorTexto(const QLabel* l) { return l->palette().color(QPalette::WindowText); }

// Looks only at visible top-level windows, so a report that was closed but not yet deleted does
// not count. A minimized one still does, because Qt keeps isVisible() true for it. Gives null when
// no report is open; the pointer is not the caller's to delete.
frmInformes* InformeAbierto() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* informe = qobject_cast<frmInformes*>(w); informe && informe->isVisible()) return informe;
  }
  return nullptr;
}

// Counts the rows of the model, that is, what the report has loaded, which can be fewer than the
// lines activity.log holds by now. The report must not be null.
int FilasDe(frmInformes* informe) {
  return informe->findChild<QTreeView*>(QStringLiteral("lvInforme"))->model()->rowCount();
}

// La apariencia activa o inactiva de un comando, en sus propiedades y en lo que se ve.
void VerificarApariencia(Banco& b, const char* nombre, bool activo) {
  // A failed QCOMPARE in here returns from this helper only: the failure is recorded, but the
  // calling test goes on with its next line.
  QLabel* l = b.Etiqueta(nombre);
  const QColor esperado = activo ? kPervinca : kGris;
  // The opposite colour has to be completely absent from the label, so a half-changed appearance
  // fails too.
  const QColor otro = activo ? kGris : kPervinca;
  QCOMPARE(ColorTexto(l), esperado);
  QCOMPARE(l->font().underline(), activo);
  // The label's geometry is used directly as image coordinates, which holds while the label is a
  // direct child of the window and one image pixel equals one logical pixel.
  const QImage imagen = b.ventana->grab().toImage();
  const QRect zona = l->geometry();
  QVERIFY2(ContarColor(imagen, zona, esperado) > 20, nombre);
  QCOMPARE(ContarColor(imagen, zona, otro), 0);
  // An underline is one long horizontal run of the letter colour, while strokes of letters give
  // short ones. Active needs at least 40 pixels and inactive fewer than 20, so a run of 25 fails
  // either way.
  const int tramo = TramoMasLargo(imagen, zona, esperado);
  if (activo) {
    QVERIFY2(tramo >= 40, qPrintable(QStringLiteral("%1 sin subrayado visible (%2)").arg(nombre).arg(tramo)));
  } else {
    QVERIFY2(tramo < 20, qPrintable(QStringLiteral("%1 subrayado (%2)").arg(nombre).arg(tramo)));
  }
}

}  // namespace

// Qt Test runs the private slots in the order of declaration and calls each _data slot before its
// namesake, once per row of which the test then runs. Every test builds its own Banco, so no
// window, file or count of calls passes from one to the next.
class VentanaPrincipalTest : public QObject {
  Q_OBJECT

 private slots:
  void ventana();
  void controles_data();
  void controles();
  void cursorDeLosComandos();
  void estadoAlArrancar();
  void lasDosApariencias();
  void clicComoEnUnaEtiqueta();
  void cortarAntesDeConectar();
  void sinRegistroAlArrancar();
  void precioRechazado();
  void cierre_data();
  void cierre();
  void ocultarSinAreaDeNotificacion();
  void informeNoModalYUnaSolaVez();
  void cambiarPreciosDesdeElMenuDeLaVentana();
  void losMensajesConElInformeAbiertoSonDelInforme();
};

void VentanaPrincipalTest::ventana() {
  Banco b;
  b.Arrancar();
  frmMain& v = *b.ventana;
  QCOMPARE(v.objectName(), QStringLiteral("frmMain"));
  QCOMPARE(v.windowTitle(), QStringLiteral("Cronotasa"));
  QCOMPARE(v.size(), QSize(312, 229));
  // Equal minimum and maximum sizes are what makes the window impossible to resize.
  QCOMPARE(v.minimumSize(), v.maximumSize());
  QVERIFY(v.windowFlags().testFlag(Qt::FramelessWindowHint));
  QCOMPARE(v.palette().color(QPalette::Window), kFondo);
  // Sin área de notificación (aquí no hay), la ventana conserva su lugar en la barra de tareas.
  QCOMPARE(v.windowType(), Qt::Window);

  const QImage imagen = v.grab().toImage();
  QCOMPARE(imagen.size(), QSize(312, 229));
  // These points lie outside all the rectangles listed in controles_data, so what shows there is
  // the window's own background.
  for (const QPoint p : {QPoint(2, 2), QPoint(300, 100), QPoint(150, 224), QPoint(200, 50), QPoint(3, 150)}) {
    QVERIFY2(Parecido(imagen.pixel(p), kFondo, 0), qPrintable(QStringLiteral("fondo en %1,%2").arg(p.x()).arg(p.y())));
  }

  const QRect area = QGuiApplication::primaryScreen()->geometry();
  // Each half is truncated on its own, and the order matters because 229 is odd: on a screen 600
  // high this gives 300 - 114 = 186, while (600 - 229) / 2 would give 185.
  QCOMPARE(v.pos(), QPoint(area.width() / 2 - 312 / 2, area.height() / 2 - 229 / 2));
  // The timer is ready at one second but stopped; it starts with the connection, as
  // lasDosApariencias checks.
  QVERIFY(!v.Temporizador().isActive());
  QCOMPARE(v.Temporizador().interval(), 1000);
  QCOMPARE(v.Temporizador().objectName(), QStringLiteral("tmrTiempo"));
  QCOMPARE(v.Icono().objectName(), QStringLiteral("Tray1"));
}

// Each row is named after the object name of its label, because controles() finds the label by the
// row's tag. Values must follow the order and types of the columns, since Qt Test checks each one
// as it is streamed in.
void VentanaPrincipalTest::controles_data() {
  QTest::addColumn<QString>("texto");
  QTest::addColumn<QRect>("lugar");
  QTest::addColumn<QColor>("fondo");
  QTest::addColumn<QColor>("letra");
  QTest::addColumn<double>("puntos");
  QTest::addColumn<bool>("negrita");
  QTest::addColumn<bool>("subrayada");
  QTest::addColumn<bool>("centrada");
  QTest::addColumn<bool>("borde");

  // Twips ÷ 15, hechos a mano.
  QTest::newRow("lblTiempo") << textos::kConectadoDurante << QRect(8, 80, 289, 17) << kAmarillo << kNegro << 8.0
                             << false << false << false << false;
  QTest::newRow("lblGasto") << textos::kGastadoHastaElMomento << QRect(8, 112, 289, 17) << kAmarillo << kNegro << 8.0
                            << false << false << false << false;
  QTest::newRow("lblConectar") << "Conectar" << QRect(16, 40, 81, 25) << kMarino << kPervinca << 12.0 << true << true
                               << true << false;
  QTest::newRow("lblCortar") << "Cortar" << QRect(104, 40, 81, 25) << kMarino << kGris << 12.0 << true << false << true
                             << false;
  QTest::newRow("lblInforme") << "Informe" << QRect(8, 144, 297, 33) << kMarino << kPervinca << 13.5 << true << true
                              << true << false;
  QTest::newRow("lblCerrar") << "Cerrar" << QRect(8, 184, 297, 33) << kMarino << kPervinca << 13.5 << true << true
                             << true << false;
  QTest::newRow("lblControlMin") << "_" << QRect(264, 0, 25, 25) << kAzul << kBlanco << 9.75 << true << false << true
                                 << true;
  // This label starts at 288 and is 25 wide, so its last column is 312, one past the last column
  // of a window 312 wide. It also covers the last column of lblControlMin, which ends at 288.
  QTest::newRow("lblControlCerrar") << "X" << QRect(288, 0, 25, 25) << kAzul << kBlanco << 9.75 << true << false << true
                                    << true;
}

void VentanaPrincipalTest::controles() {
  QFETCH(QString, texto);
  QFETCH(QRect, lugar);
  QFETCH(QColor, fondo);
  QFETCH(QColor, letra);
  QFETCH(double, puntos);
  QFETCH(bool, negrita);
  QFETCH(bool, subrayada);
  QFETCH(bool, centrada);
  QFETCH(bool, borde);

  Banco b;
  b.Arrancar();
  // The tag of the current row is the object name, so a row with a mistyped name stops at the
  // check below instead of dereferencing null.
  QLabel* l = b.Etiqueta(QTest::currentDataTag());
  QVERIFY(l);
  QCOMPARE(l->text(), texto);
  QCOMPARE(l->geometry(), lugar);
  // families() returns the family that was asked for, not the one the system found, so the test
  // does not need that font installed.
  QCOMPARE(l->font().families().value(0), QStringLiteral("MS Sans Serif"));
  QCOMPARE(l->font().pointSizeF(), puntos);
  QCOMPARE(l->font().bold(), negrita);
  QCOMPARE(l->font().underline(), subrayada);
  QCOMPARE(l->alignment() & Qt::AlignHorizontal_Mask, centrada ? Qt::AlignHCenter : Qt::AlignLeft);

  // Lo que se ve: el fondo abajo a la izquierda (el texto va arriba), el color de la letra, el borde.
  const QImage imagen = b.ventana->grab().toImage();
  // Clipping keeps the pixel reads inside the image: for lblControlCerrar the right edge drops
  // from 312 to 311.
  const QRect visible = lugar.intersected(imagen.rect());
  // With a border the samples move two pixels in, so that they do not land on the black line
  // checked further down.
  const int margen = borde ? 2 : 1;
  QVERIFY(Parecido(imagen.pixel(lugar.left() + margen, lugar.bottom() - margen), fondo, 0));
  QVERIFY(Parecido(imagen.pixel(visible.right() - margen, lugar.bottom() - margen), fondo, 0));
  // Un "_" es apenas una raya de un píxel, suavizada según la letra que haya: pocos píxeles, más
  // cerca del color de la letra que del fondo.
  const bool raya = texto == QStringLiteral("_");
  QVERIFY2(ContarColor(imagen, visible, letra, raya ? 160 : 24) >= (raya ? 4 : 12), "no se ve el color de la letra");
  if (borde) {
    // Samples the middle of the left, top and bottom sides. The right side is left out: for
    // lblControlCerrar it falls outside the image, and for lblControlMin the neighbouring label
    // shares that column.
    QVERIFY(Parecido(imagen.pixel(lugar.left(), lugar.center().y()), kNegro, 0));
    QVERIFY(Parecido(imagen.pixel(lugar.center().x(), lugar.top()), kNegro, 0));
    QVERIFY(Parecido(imagen.pixel(lugar.center().x(), lugar.bottom()), kNegro, 0));
  } else {
    QVERIFY(Parecido(imagen.pixel(lugar.left(), lugar.bottom()), fondo, 0));
  }
  const int tramo = TramoMasLargo(imagen, visible, letra);
  if (subrayada) {
    // The minimum comes from the text as measured in the label's font, so it follows whatever font
    // is present: a text 60 pixels wide needs a run of 45.
    QVERIFY2(tramo >= QFontMetrics(l->font()).horizontalAdvance(texto) * 3 / 4, "falta el subrayado");
  } else if (letra != kNegro) {
    QVERIFY2(tramo < 20, "subrayado de más");
  }
}

void VentanaPrincipalTest::cursorDeLosComandos() {
  Banco b;
  b.Arrancar();
  // Keeps the drawing of the first command, and the other three are compared with it: all four
  // must show the same cursor.
  QImage primera;
  for (const char* nombre : {"lblConectar", "lblCortar", "lblInforme", "lblCerrar"}) {
    const QCursor cursor = b.Etiqueta(nombre)->cursor();
    QCOMPARE(cursor.shape(), Qt::BitmapCursor);
    QCOMPARE(cursor.hotSpot(), QPoint(5, 0));
    const QImage dibujo = cursor.bitmap().toImage();
    const QImage mascara = cursor.mask().toImage();
    QCOMPARE(dibujo.size(), QSize(32, 32));
    QCOMPARE(mascara.size(), QSize(32, 32));
    // La punta negra en el punto activo; alrededor, transparente.
    QCOMPARE(dibujo.pixel(5, 0), qRgb(0, 0, 0));
    // In the mask, black marks the pixels that are drawn and white the transparent ones.
    QCOMPARE(mascara.pixel(5, 0), qRgb(0, 0, 0));
    QCOMPARE(mascara.pixel(0, 0), qRgb(255, 255, 255));
    QCOMPARE(mascara.pixel(31, 31), qRgb(255, 255, 255));
    if (primera.isNull()) primera = dibujo;
    QCOMPARE(dibujo, primera);
  }
  // cursor() would return the inherited cursor for these labels, so the attribute is what tells
  // whether one was set on the label itself.
  for (const char* nombre : {"lblTiempo", "lblGasto", "lblControlMin", "lblControlCerrar"}) {
    QVERIFY2(!b.Etiqueta(nombre)->testAttribute(Qt::WA_SetCursor), nombre);
  }
}

void VentanaPrincipalTest::estadoAlArrancar() {
  Banco b;
  b.Arrancar();
  // "Cortar" se ve desconectado pero responde; "Conectar" está activo.
  VerificarApariencia(b, "lblConectar", true);
  VerificarApariencia(b, "lblCortar", false);
  QVERIFY(b.Etiqueta("lblConectar")->isEnabled());
  QVERIFY(b.Etiqueta("lblCortar")->isEnabled());
  QVERIFY(b.Etiqueta("lblInforme")->isEnabled());
  QCOMPARE(b.Etiqueta("lblTiempo")->cursor().shape(), Qt::ArrowCursor);
  QCOMPARE(b.ventana->Icono().Tooltip(), QString(textos::kDesconectado));
  // With the default Banco the prices are already there, so the start asks nothing;
  // precioRechazado covers the start that has to ask.
  QVERIFY(b.dialogos.preguntas.empty());
  QCOMPARE(b.marcado.marcados, 0);
}

void VentanaPrincipalTest::lasDosApariencias() {
  Banco b;
  b.Arrancar();
  b.Clic("lblConectar");
  QCOMPARE(b.marcado.marcados, 1);
  QVERIFY(b.ventana->Temporizador().isActive());
  VerificarApariencia(b, "lblConectar", false);
  VerificarApariencia(b, "lblCortar", true);
  // The look and the enabled state change together here, unlike at startup, where "Cortar" looks
  // inactive but is enabled.
  QVERIFY(!b.Etiqueta("lblConectar")->isEnabled());
  QVERIFY(b.Etiqueta("lblCortar")->isEnabled());
  QCOMPARE(b.Etiqueta("lblTiempo")->cursor().shape(), Qt::BusyCursor);

  b.Pulsos(3);
  // Pulsos advances the bench's clock along with the timer, so three pulses are three seconds with
  // no real waiting.
  QCOMPARE(b.Etiqueta("lblTiempo")->text(), QStringLiteral("Conectado durante:00:00:03"));
  QCOMPARE(b.Etiqueta("lblGasto")->text(), QStringLiteral("Gastado hasta el momento:$0,00"));
  // The tooltip alternates with each pulse: after 3 it shows the amount and after 4 the time.
  // ocultarSinAreaDeNotificacion sees the same with 5 and 6.
  QCOMPARE(b.ventana->Icono().Tooltip(), QStringLiteral("Cronotasa - Gastado hasta el momento:$0,00"));
  b.Pulsos(1);
  QCOMPARE(b.ventana->Icono().Tooltip(), QStringLiteral("Cronotasa - 00:00:04"));

  b.Clic("lblConectar");  // deshabilitado: no marca otra vez
  QCOMPARE(b.marcado.marcados, 1);

  b.Clic("lblCortar");
  QCOMPARE(b.marcado.colgados, 1);
  QVERIFY(!b.ventana->Temporizador().isActive());
  VerificarApariencia(b, "lblConectar", true);
  VerificarApariencia(b, "lblCortar", false);
  QVERIFY(b.Etiqueta("lblConectar")->isEnabled());
  QVERIFY(!b.Etiqueta("lblCortar")->isEnabled());
  // Cutting has to remove the busy cursor rather than set an arrow over it, hence the check on the
  // attribute.
  QVERIFY(!b.Etiqueta("lblTiempo")->testAttribute(Qt::WA_SetCursor));
  QCOMPARE(b.ventana->Icono().Tooltip(), QString(textos::kDesconectado));
  // Los textos de la conexión terminada quedan a la vista.
  QCOMPARE(b.Etiqueta("lblTiempo")->text(), QStringLiteral("Conectado durante:00:00:04"));

  b.Clic("lblCortar");
  QCOMPARE(b.marcado.colgados, 1);
}

void VentanaPrincipalTest::clicComoEnUnaEtiqueta() {
  Banco b;
  b.Arrancar();
  QLabel* conectar = b.Etiqueta("lblConectar");
  // Apretar sobre la etiqueta y soltar fuera no es un clic.
  QTest::mousePress(conectar, Qt::LeftButton, {}, QPoint(10, 10));
  // The label is 81 by 25, so x = 120 is outside it, while the (70, 20) used further down is
  // inside. Both releases are sent to the label itself, which has to judge the position.
  QTest::mouseRelease(conectar, Qt::LeftButton, {}, QPoint(120, 10));
  QCOMPARE(b.marcado.marcados, 0);
  QTest::mouseClick(conectar, Qt::RightButton);
  QCOMPARE(b.marcado.marcados, 0);
  // Soltar sobre la etiqueta, aunque no en el mismo punto, sí lo es.
  QTest::mousePress(conectar, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseRelease(conectar, Qt::LeftButton, {}, QPoint(70, 20));
  QCOMPARE(b.marcado.marcados, 1);
}

void VentanaPrincipalTest::cortarAntesDeConectar() {
  Banco b;
  b.Arrancar();
  // "Cortar" hangs up even with nothing connected, and then disables itself; it must not leave a
  // record, because no connection was measured.
  b.Clic("lblCortar");
  QCOMPARE(b.marcado.colgados, 1);
  QVERIFY(!b.Etiqueta("lblCortar")->isEnabled());
  QVERIFY(b.Etiqueta("lblConectar")->isEnabled());
  QCOMPARE(b.Leer("activity.log"), QByteArray());
}

void VentanaPrincipalTest::sinRegistroAlArrancar() {
  // The second argument leaves the bench without activity.log, which is what disables "Informe" at
  // startup.
  Banco b(true, false);
  b.Arrancar();
  QLabel* informe = b.Etiqueta("lblInforme");
  QVERIFY(!informe->isEnabled());
  // Sin tocar colores ni subrayado.
  QCOMPARE(ColorTexto(informe), kPervinca);
  QVERIFY(informe->font().underline());
  QVERIFY(TramoMasLargo(b.ventana->grab().toImage(), informe->geometry(), kPervinca) >= 40);

  b.Clic("lblConectar");
  b.Pulsos(61);
  b.Clic("lblCortar");
  // The third field holds whole minutes, not rounded up: 61 seconds from 17:17:25 end at 17:18:26
  // and count as 1, at 0.0125.
  QCOMPARE(b.Leer("activity.log"), QByteArray("#2024-05-10 17:17:25#,#2024-05-10 17:18:26#,1,0.0125\r\n"));

  // The record just written created the file, yet "Informe" stays disabled: its state was decided
  // at startup and cutting does not revisit it.
  b.Clic("lblInforme");
  QVERIFY(!informe->isEnabled());
  QCOMPARE(InformeAbierto(), nullptr);
}

void VentanaPrincipalTest::precioRechazado() {
  Banco b(false, true);
  // The answers are used in order, one per question. The zero spoils the pair even though the
  // second price is valid: both questions are asked, a single message follows, and nothing is
  // saved.
  b.dialogos.respuestas = {std::string("0"), std::string("0,0118")};
  b.Arrancar();
  QCOMPARE(b.dialogos.preguntas.size(), std::size_t{2});
  QCOMPARE(b.dialogos.mensajes.size(), std::size_t{1});
  QCOMPARE(b.dialogos.mensajes[0].texto, std::string(textos::kSinPrecios));
  QVERIFY(!QFile::exists(b.Ruta("net.cfg")));

  QLabel* conectar = b.Etiqueta("lblConectar");
  QVERIFY(!conectar->isEnabled());
  // Without prices "Conectar" is disabled but keeps its active look, so the colour alone does not
  // tell whether it responds.
  QCOMPARE(ColorTexto(conectar), kPervinca);
  QVERIFY(conectar->font().underline());
  b.Clic("lblConectar");
  QCOMPARE(b.marcado.marcados, 0);

  b.Clic("lblCortar");
  QCOMPARE(b.marcado.colgados, 1);
  // La apariencia desconectada no revive "Conectar": sigue muerto toda la ejecución.
  QVERIFY(!conectar->isEnabled());
  b.Clic("lblConectar");
  QCOMPARE(b.marcado.marcados, 0);
}

void VentanaPrincipalTest::cierre_data() {
  QTest::addColumn<QString>("como");
  QTest::addColumn<bool>("conectado");
  // Three ways of closing, each connected and disconnected, give six rows. The first two are label
  // names to click; "Alt+F4" stands for a close event from the window system.
  for (const char* como : {"lblCerrar", "lblControlCerrar", "Alt+F4"}) {
    QTest::newRow(qPrintable(QStringLiteral("%1 conectado").arg(como))) << QString::fromLatin1(como) << true;
    QTest::newRow(qPrintable(QStringLiteral("%1 desconectado").arg(como))) << QString::fromLatin1(como) << false;
  }
}

void VentanaPrincipalTest::cierre() {
  QFETCH(QString, como);
  QFETCH(bool, conectado);
  Banco b;
  b.Arrancar();
  if (conectado) b.Clic("lblConectar");

  if (como == QStringLiteral("Alt+F4")) {
    QCloseEvent cierre;
    QApplication::sendEvent(b.ventana.get(), &cierre);
    // The window must refuse the event in both cases: connected, because it does not close, and
    // disconnected, because ending goes through the program port. That port only counts here,
    // which is why the window is still visible below.
    QVERIFY(!cierre.isAccepted());
  } else {
    b.Clic(qPrintable(como));
  }
  QVERIFY(b.ventana->isVisible());

  if (conectado) {
    QCOMPARE(b.programa.terminado, 0);
    QCOMPARE(b.dialogos.mensajes.size(), std::size_t{1});
    const Mensaje& m = b.dialogos.mensajes[0];
    QCOMPARE(m.texto, std::string(textos::kDebeCortar));
    QCOMPARE(m.titulo, std::string(textos::kAtencion));
    QVERIFY(m.icono == Icono::Exclamacion);
    // The refused close must not disturb the measurement: the timer keeps running and the next two
    // pulses are counted.
    QVERIFY(b.ventana->Temporizador().isActive());
    b.Pulsos(2);
    QCOMPARE(b.Etiqueta("lblTiempo")->text(), QStringLiteral("Conectado durante:00:00:02"));
  } else {
    QCOMPARE(b.programa.terminado, 1);
    QVERIFY(b.dialogos.mensajes.empty());
  }
}

void VentanaPrincipalTest::ocultarSinAreaDeNotificacion() {
  Banco b;
  b.Arrancar();
  // Precondition of the whole test: with a notification area "_" could hide the window instead of
  // minimizing it.
  QVERIFY(!b.ventana->Icono().HayAreaDeNotificacion());
  b.Clic("lblConectar");
  const QPoint lugar = b.ventana->pos();

  // Sin área de notificación "_" minimiza: ocultar dejaría la conexión sin forma de cortarla.
  b.Clic("lblControlMin");
  QVERIFY(b.ventana->isMinimized());
  QCOMPARE(b.ventana->windowType(), Qt::Window);

  b.Pulsos(5);
  QCOMPARE(b.ventana->Icono().Tooltip(), QStringLiteral("Cronotasa - Gastado hasta el momento:$0,00"));
  b.Pulsos(1);
  QCOMPARE(b.ventana->Icono().Tooltip(), QStringLiteral("Cronotasa - 00:00:06"));

  auto* icono = b.ventana->Icono().findChild<QSystemTrayIcon*>();
  QVERIFY(icono);
  // The signals are emitted by hand because there is no area to click in. Context, the right
  // click, must leave the window minimized; Trigger brings it back.
  emit icono->activated(QSystemTrayIcon::Context);
  QVERIFY(b.ventana->isMinimized());
  emit icono->activated(QSystemTrayIcon::Trigger);
  QVERIFY(!b.ventana->isMinimized());
  QVERIFY(b.ventana->isVisible());
  QCOMPARE(b.ventana->pos(), lugar);
  QCOMPARE(b.Etiqueta("lblTiempo")->text(), QStringLiteral("Conectado durante:00:00:06"));
}

void VentanaPrincipalTest::informeNoModalYUnaSolaVez() {
  Banco b;
  b.Escribir("activity.log", "#2024-05-10 09:00:00#,#2024-05-10 09:12:30#,12,0.15\r\n");
  b.Arrancar();
  b.Clic("lblInforme");
  // A QPointer, because the report is deleted after it closes and the end of the test waits for
  // this pointer to become null.
  QPointer<frmInformes> primero = InformeAbierto();
  QVERIFY(primero);
  QCOMPARE(FilasDe(primero), 1);
  QCOMPARE(QApplication::activeModalWidget(), nullptr);

  // Con el informe abierto la ventana principal sigue respondiendo, y lo que se registre no aparece.
  b.Clic("lblConectar");
  b.Pulsos(61);
  QCOMPARE(b.Etiqueta("lblTiempo")->text(), QStringLiteral("Conectado durante:00:01:01"));
  b.Clic("lblCortar");
  // The file now has two lines, but the open report still shows one row: it reads the file when it
  // opens and does not follow it.
  QVERIFY(b.Leer("activity.log").count('\n') == 2);

  primero->showMinimized();
  b.Clic("lblInforme");
  // A second click restores the same window and does not reload it, so the row count is still 1.
  QCOMPARE(InformeAbierto(), primero.data());
  QVERIFY(!primero->isMinimized());
  QCOMPARE(FilasDe(primero), 1);

  // Cerrado, la próxima vez vuelve a cargar.
  QTest::mouseClick(primero->findChild<QPushButton*>(QStringLiteral("cmdCerrar")), Qt::LeftButton);
  QVERIFY(!primero->isVisible());
  b.Clic("lblInforme");
  frmInformes* segundo = InformeAbierto();
  QVERIFY(segundo);
  QVERIFY(segundo != primero.data());
  QCOMPARE(FilasDe(segundo), 2);
  // Deletion may happen later, in the event loop, so this waits for it instead of checking at
  // once.
  QTRY_VERIFY(primero.isNull());
}

namespace {

// El clic derecho en un lugar de la ventana; devuelve la acción "Cambiar precios…" del menú que se abre,
// si sus órdenes están en el orden del menú del ícono.
QAction* MenuDeLaVentana(Banco& b, QWidget* donde, QPoint lugar) {
  // The event is sent straight to the widget, with its position both local and global. The menu
  // must open without blocking, since the following lines inspect it while it is still visible.
  QContextMenuEvent clic(QContextMenuEvent::Mouse, lugar, donde->mapToGlobal(lugar));
  QApplication::sendEvent(donde, &clic);
  auto* menu = b.ventana->findChild<QMenu*>(QStringLiteral("menuVentana"));
  if (!menu || !menu->isVisible()) return nullptr;
  QStringList ordenes;
  for (QAction* accion : menu->actions()) ordenes << accion->text();
  // Hidden before returning so that no popup stays open over the next clicks. The action still
  // works, because the menu remains a child of the window.
  menu->hide();
  // En el mismo orden que en el menú del ícono.
  QStringList delIcono;
  // Keeps only the entries of the icon's menu that the window's menu also has, so extra entries
  // there are accepted but a different order is not.
  for (QAction* accion : b.ventana->Icono().findChild<QSystemTrayIcon*>()->contextMenu()->actions()) {
    if (ordenes.contains(accion->text())) delIcono << accion->text();
  }
  if (ordenes != QStringList({textos::kGraficoDeGastos, textos::kCambiarPrecios, textos::kHorarioDeHoraBaja,
                              textos::kLimiteDeGasto}) ||
      ordenes != delIcono)
    return nullptr;
  return menu->findChild<QAction*>(QStringLiteral("CambiarPrecios"));
}

}  // namespace

void VentanaPrincipalTest::cambiarPreciosDesdeElMenuDeLaVentana() {
  Banco b(false, true);
  // Starts from rejected prices, with "Conectar" disabled, so that the change made from the menu
  // is what enables it.
  b.dialogos.respuestas = {std::string("0"), std::string("0,0118")};
  b.Arrancar();
  QLabel* conectar = b.Etiqueta("lblConectar");
  QVERIFY(!conectar->isEnabled());

  // Desde el fondo o desde un comando, el mismo menú: los precios y el gráfico.
  for (auto [donde, lugar] : {std::pair<QWidget*, QPoint>{b.ventana.get(), QPoint(150, 30)},
                              std::pair<QWidget*, QPoint>{conectar, QPoint(10, 10)}}) {
    QAction* cambiar = MenuDeLaVentana(b, donde, lugar);
    QVERIFY(cambiar);
    QCOMPARE(cambiar->text(), QString(textos::kCambiarPrecios));
    QVERIFY(cambiar->isEnabled());
  }

  // Las mismas dos preguntas, con los precios de ahora; precios válidos encienden "Conectar".
  b.dialogos.respuestas = {std::string("0,02"), std::string("0,015")};
  MenuDeLaVentana(b, b.ventana.get(), QPoint(150, 30))->trigger();
  // Waits because the questions may come after trigger() returns. Two were asked at startup, so
  // the new ones are at positions 2 and 3, and they offer the rejected prices as defaults: those
  // remained in memory though net.cfg was not written.
  QTRY_COMPARE(b.dialogos.preguntas.size(), std::size_t{4});
  QCOMPARE(b.dialogos.preguntas[2].predeterminado, std::string("0"));
  QCOMPARE(b.dialogos.preguntas[3].predeterminado, std::string("0,0118"));
  // The user types a decimal comma, but the file is written with a point.
  QCOMPARE(b.Leer("net.cfg"), QByteArray("0.02,0.015\r\n"));
  QVERIFY(conectar->isEnabled());
  VerificarApariencia(b, "lblConectar", true);
  b.Clic("lblConectar");
  QCOMPARE(b.marcado.marcados, 1);

  // Conectado no se cambian.
  QAction* cambiar = MenuDeLaVentana(b, b.ventana.get(), QPoint(150, 30));
  QVERIFY(cambiar);
  QVERIFY(!cambiar->isEnabled());
  // Triggering a disabled action does nothing. The short wait gives a delayed question time to
  // appear, so that an unchanged count of 4 means something.
  cambiar->trigger();
  QTest::qWait(20);
  QCOMPARE(b.dialogos.preguntas.size(), std::size_t{4});
  b.Pulsos(61);
  b.Clic("lblCortar");
  // The new price already applies: one whole minute at 0.02, the first of the two, instead of the
  // bench's usual 0.0125.
  QCOMPARE(b.Leer("activity.log"), QByteArray("#2024-05-10 17:17:25#,#2024-05-10 17:18:26#,1,0.02\r\n"));

  // Un cero lo apaga otra vez, también después de "Cortar", y net.cfg queda como estaba.
  b.dialogos.respuestas = {std::string("0,02"), std::string("0")};
  MenuDeLaVentana(b, b.ventana.get(), QPoint(150, 30))->trigger();
  // The first message came at startup, so the rejection now is the second.
  QTRY_COMPARE(b.dialogos.mensajes.size(), std::size_t{2});
  QCOMPARE(b.dialogos.mensajes[1].texto, std::string(textos::kSinPrecios));
  QVERIFY(!conectar->isEnabled());
  QCOMPARE(b.Leer("net.cfg"), QByteArray("0.02,0.015\r\n"));
  // Cutting normally enables "Conectar" again; without valid prices it must not.
  b.Clic("lblCortar");
  QVERIFY(!conectar->isEnabled());
  b.Clic("lblConectar");
  QCOMPARE(b.marcado.marcados, 1);
}

// Con los cuadros de verdad, unidos a la ventana como en main.cpp: el aviso que da el informe al abrirse,
// y cualquiera mientras está abierto a la vista, es suyo; así ningún gestor de ventanas pone la
// principal entre los dos. Minimizado o cerrado el informe, vuelven a ser de la principal.
void VentanaPrincipalTest::losMensajesConElInformeAbiertoSonDelInforme() {
  Banco b;
  // The unreadable first line makes the report give its warning on opening, and the valid second
  // line gives it something to show.
  b.Escribir("activity.log", "basura\r\n#2024-05-10 09:00:00#,#2024-05-10 09:12:30#,12,0.15\r\n");
  DialogosQt dialogos;
  Puertos puertos{b.marcado, *b.temporizador, dialogos, b.reloj, b.regional, b.disco, b.programa};
  b.ventana->Usar(puertos);
  b.Arrancar();
  dialogos.FijarPadre(b.ventana.get());
  // The parent is asked for with every message and not fixed once, which is why the third one
  // below can change owner after the report is minimized.
  dialogos.ElegirPadre([&b] { return b.ventana->VentanaDeLosMensajes(); });
  VigiaDeCuadros vigia;
  // Real message boxes block until answered, so the reply has to be registered before the first
  // click that can open one; otherwise Clic would not return.
  vigia.Responder("MostrarMensaje", [](QWidget* cuadro) { BotonConTexto(cuadro, "Aceptar")->click(); });

  b.Clic("lblInforme");
  QPointer<frmInformes> informe = InformeAbierto();
  QVERIFY(informe);
  QCOMPARE(vigia.vistos().size(), std::size_t{1});
  QCOMPARE(vigia.vistos()[0].texto,
           QStringLiteral("Una línea de activity.log no se pudo leer (la línea 1); el informe muestra las demás."));
  QCOMPARE(vigia.vistos()[0].padre, informe.data());

  b.Clic("lblConectar");
  b.Clic("lblCerrar");  // conectado: "Debe cortar…", con el informe abierto
  QCOMPARE(vigia.vistos().size(), std::size_t{2});
  QCOMPARE(vigia.vistos()[1].padre, informe.data());

  informe->showMinimized();
  QTRY_VERIFY(informe->isMinimized());
  // Still connected, so this click brings the same warning as before; only the state of the report
  // has changed, and with it the parent.
  b.Clic("lblCerrar");
  QCOMPARE(vigia.vistos().size(), std::size_t{3});
  QCOMPARE(vigia.vistos()[2].padre, b.ventana.get());
  b.Clic("lblCortar");
}

// Creates the QApplication that the widgets need and runs the slots. The .moc include that follows
// is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(VentanaPrincipalTest)
#include "ventana_principal_test.moc"
