// SPDX-License-Identifier: GPL-3.0-or-later
// Los comandos de frmMain sin ratón: Tab en el orden en que se leen, Espacio y Enter, la marca del
// foco solo desde que se usa el teclado; cómo los ve un lector de pantalla; y mover la ventana
// arrastrando su fondo. Todo sobre la ventana de verdad, sin pantalla.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>

#include "banco.h"
#include "imagen.h"
#include "textos.h"

namespace {

const QColor kBlanco(255, 255, 255);

const char* const kOrden[] = {"lblConectar", "lblCortar",     "lblInforme",
                              "lblCerrar",   "lblControlMin", "lblControlCerrar"};

QString Enfocado() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }

void Tecla(Qt::Key tecla, Qt::KeyboardModifiers modificadores = Qt::NoModifier) {
  QWidget* destino = QApplication::focusWidget();
  QVERIFY(destino);
  QTest::keyClick(destino, tecla, modificadores);
}

// Arranca y deja la ventana activa, como cuando aparece en el escritorio.
void ArrancarActiva(Banco& b) {
  b.Arrancar();
  b.ventana->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(b.ventana.get()));
}

// Píxeles blancos dentro de una etiqueta (sin contar su borde): la marca del foco.
int Blancos(const QImage& imagen, const QRect& lugar) {
  return ContarColor(imagen, lugar.adjusted(1, 1, -1, -1), kBlanco, 0);
}

}  // namespace

class ComandosTest : public QObject {
  Q_OBJECT

 private slots:
  void tabEnElOrdenEnQueSeLeen();
  void tabSaltaLosQueNoResponden();
  void espacioYEnterComoUnClic();
  void marcaDelFocoSoloConElTeclado();
  void unClicNoMueveElFoco();
  void mayusculasF10AbreElMenuComoLaTeclaDeMenu();
  void botonesParaLosLectoresDePantalla();
  void tiempoYGastoSonTextosQueSiguenAlMedidor();
  void arrastrarElFondoMueveLaVentana();
};

void ComandosTest::tabEnElOrdenEnQueSeLeen() {
  Banco b;
  ArrancarActiva(b);
  QCOMPARE(Enfocado(), QStringLiteral("lblConectar"));
  QStringList adelante, atras;
  for (int i = 0; i < 6; ++i) {
    Tecla(Qt::Key_Tab);
    adelante << Enfocado();
  }
  QCOMPARE(adelante,
           QStringList({"lblCortar", "lblInforme", "lblCerrar", "lblControlMin", "lblControlCerrar", "lblConectar"}));
  for (int i = 0; i < 6; ++i) {
    Tecla(Qt::Key_Backtab, Qt::ShiftModifier);
    atras << Enfocado();
  }
  QCOMPARE(atras,
           QStringList({"lblControlCerrar", "lblControlMin", "lblCerrar", "lblInforme", "lblCortar", "lblConectar"}));
  // Ni el tiempo ni el gasto reciben el foco.
  QCOMPARE(b.Etiqueta("lblTiempo")->focusPolicy(), Qt::NoFocus);
  QCOMPARE(b.Etiqueta("lblGasto")->focusPolicy(), Qt::NoFocus);
}

void ComandosTest::tabSaltaLosQueNoResponden() {
  Banco b(true, false);  // sin activity.log, "Informe" no responde
  ArrancarActiva(b);
  b.Clic("lblConectar");
  // "Conectar" deshabilitado no puede tener el foco: el primero es "Cortar".
  QStringList vistos;
  for (int i = 0; i < 5; ++i) {
    Tecla(Qt::Key_Tab);
    vistos << Enfocado();
  }
  QCOMPARE(vistos, QStringList({"lblCerrar", "lblControlMin", "lblControlCerrar", "lblCortar", "lblCerrar"}));
}

void ComandosTest::espacioYEnterComoUnClic() {
  Banco b;
  ArrancarActiva(b);
  QCOMPARE(Enfocado(), QStringLiteral("lblConectar"));
  Tecla(Qt::Key_Space);
  QCOMPARE(b.marcado.marcados, 1);
  QVERIFY(b.ventana->Temporizador().isActive());
  // "Conectar" ya no responde y el foco pasó a "Cortar".
  QCOMPARE(Enfocado(), QStringLiteral("lblCortar"));
  b.Pulsos(3);

  // Enter en "Cerrar" conectado: la advertencia. Una tecla que se repite por quedar apretada no la repite.
  b.Etiqueta("lblCerrar")->setFocus();
  Tecla(Qt::Key_Return);
  QKeyEvent repetida(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
  QApplication::sendEvent(b.Etiqueta("lblCerrar"), &repetida);
  QCOMPARE(b.dialogos.mensajes.size(), std::size_t{1});
  QCOMPARE(b.dialogos.mensajes[0].texto, std::string(textos::kDebeCortar));
  Tecla(Qt::Key_Enter, Qt::KeypadModifier);
  QCOMPARE(b.dialogos.mensajes.size(), std::size_t{2});
  QCOMPARE(b.programa.terminado, 0);
  // Con Ctrl o Alt no es el comando.
  Tecla(Qt::Key_Space, Qt::ControlModifier);
  QCOMPARE(b.dialogos.mensajes.size(), std::size_t{2});

  b.Etiqueta("lblCortar")->setFocus();
  Tecla(Qt::Key_Return);
  QCOMPARE(b.marcado.colgados, 1);
  QVERIFY(!b.ventana->Temporizador().isActive());

  // Espacio en "X" desconectado termina.
  b.Etiqueta("lblControlCerrar")->setFocus();
  Tecla(Qt::Key_Space);
  QCOMPARE(b.programa.terminado, 1);

  // Espacio en "_": sin área de notificación, a la barra de tareas.
  b.Etiqueta("lblControlMin")->setFocus();
  Tecla(Qt::Key_Space);
  QVERIFY(b.ventana->isMinimized());
}

void ComandosTest::marcaDelFocoSoloConElTeclado() {
  Banco b;
  ArrancarActiva(b);
  QCOMPARE(Enfocado(), QStringLiteral("lblConectar"));
  // Con el foco pero sin teclado, la ventana es la de siempre: igual que sin foco alguno.
  const QImage conFoco = b.ventana->grab().toImage();
  QApplication::focusWidget()->clearFocus();
  const QImage sinFoco = b.ventana->grab().toImage();
  QCOMPARE(conFoco, sinFoco);
  // Sin la marca, los cuatro comandos azul marino no tienen nada blanco.
  for (const char* nombre : {"lblConectar", "lblCortar", "lblInforme", "lblCerrar"}) {
    QCOMPARE(Blancos(sinFoco, b.Etiqueta(nombre)->geometry()), 0);
  }

  // Tab: la marca, punteada, en la etiqueta con el foco y en ninguna otra.
  b.Etiqueta("lblConectar")->setFocus();
  Tecla(Qt::Key_Tab);
  QCOMPARE(Enfocado(), QStringLiteral("lblCortar"));
  for (const char* nombre : kOrden) {
    const QRect lugar = b.Etiqueta(nombre)->geometry();
    const QImage ahora = b.ventana->grab().toImage();
    const int antes = Blancos(sinFoco, lugar), despues = Blancos(ahora, lugar);
    if (QByteArray(nombre) == "lblCortar") {
      // Un rectángulo punteado, un píxel sí y uno no: cerca de la mitad de su perímetro.
      QVERIFY2(despues - antes >= (lugar.width() + lugar.height()) * 3 / 4,
               qPrintable(QString::number(despues - antes)));
    } else {
      QVERIFY2(despues == antes, nombre);
    }
  }
  // El resto de la etiqueta no cambia: fuera de la marca, los mismos píxeles.
  const QRect cortar = b.Etiqueta("lblCortar")->geometry();
  const QImage marcada = b.ventana->grab().toImage();
  QCOMPARE(marcada.copy(cortar.adjusted(5, 5, -5, -5)), sinFoco.copy(cortar.adjusted(5, 5, -5, -5)));

  // La marca sigue al foco, también en "_" y "X", que tienen borde.
  Tecla(Qt::Key_Tab);
  Tecla(Qt::Key_Tab);
  Tecla(Qt::Key_Tab);
  QCOMPARE(Enfocado(), QStringLiteral("lblControlMin"));
  const QImage enMin = b.ventana->grab().toImage();
  QCOMPARE(enMin.copy(cortar), sinFoco.copy(cortar));
  const QRect min = b.Etiqueta("lblControlMin")->geometry();
  QVERIFY(ContarColor(enMin, min, kBlanco, 0) >= ContarColor(sinFoco, min, kBlanco, 0) + min.width() / 2);

  // Apretar el ratón en la ventana la borra otra vez.
  QTest::mouseClick(b.ventana.get(), Qt::LeftButton, {}, QPoint(150, 30));
  QCOMPARE(Enfocado(), QStringLiteral("lblControlMin"));
  QCOMPARE(b.ventana->grab().toImage(), sinFoco);
}

void ComandosTest::unClicNoMueveElFoco() {
  Banco b;
  ArrancarActiva(b);
  b.Clic("lblInforme");
  QCOMPARE(Enfocado(), QStringLiteral("lblConectar"));
  for (const char* nombre : kOrden) QCOMPARE(b.Etiqueta(nombre)->contextMenuPolicy(), Qt::NoContextMenu);
}

// Las dos teclas de menú abren el de la ventana junto al comando que tiene el foco, con las órdenes en
// el orden del menú del ícono; F10 solo, o con Ctrl, no.
void ComandosTest::mayusculasF10AbreElMenuComoLaTeclaDeMenu() {
  Banco b;
  ArrancarActiva(b);
  b.Etiqueta("lblInforme")->setFocus();
  struct Caso {
    const char* nombre;
    Qt::Key tecla;
    Qt::KeyboardModifiers modificadores;
    bool abre;
  };
  const Caso casos[] = {
      {"Mayúsculas+F10", Qt::Key_F10, Qt::ShiftModifier, true},
      {"F10", Qt::Key_F10, Qt::NoModifier, false},
      {"Ctrl+Mayúsculas+F10", Qt::Key_F10, Qt::ShiftModifier | Qt::ControlModifier, false},
  };
  for (const Caso& caso : casos) {
    Tecla(caso.tecla, caso.modificadores);
    auto* menu = b.ventana->findChild<QMenu*>(QStringLiteral("menuVentana"));
    const bool abierto = menu && menu->isVisible();
    QVERIFY2(abierto == caso.abre, caso.nombre);
    if (!abierto) continue;
    QStringList ordenes;
    for (QAction* accion : menu->actions()) ordenes << accion->text();
    QCOMPARE(ordenes, QStringList({textos::kGraficoDeGastos, textos::kCambiarPrecios, textos::kHorarioDeHoraBaja,
                                   textos::kLimiteDeGasto}));
    // Sobre "Informe", que tiene el foco.
    QVERIFY2(b.Etiqueta("lblInforme")->rect().contains(b.Etiqueta("lblInforme")->mapFromGlobal(menu->pos())),
             caso.nombre);
    menu->hide();
  }
}

void ComandosTest::botonesParaLosLectoresDePantalla() {
  Banco b(true, false);
  ArrancarActiva(b);
  // "_" y "X" con un nombre que dice lo que hacen; sin área de notificación, "_" minimiza.
  const QStringList textos{"Conectar",        "Cortar", "Informe", "Cerrar", "Minimizar a la barra de tareas",
                           "Cerrar Cronotasa"};
  for (int i = 0; i < 6; ++i) {
    QAccessibleInterface* boton = QAccessible::queryAccessibleInterface(b.Etiqueta(kOrden[i]));
    QVERIFY(boton);
    QCOMPARE(boton->role(), QAccessible::PushButton);
    QCOMPARE(boton->text(QAccessible::Name), textos[i]);
    QVERIFY(boton->state().focusable);
    QCOMPARE(boton->state().disabled, QByteArray(kOrden[i]) == "lblInforme");
    QVERIFY(boton->actionInterface());
    QCOMPARE(boton->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()),
             QByteArray(kOrden[i]) != "lblInforme");
  }
  QVERIFY(QAccessible::queryAccessibleInterface(b.Etiqueta("lblConectar"))->state().focused);

  // Pulsar desde el lector es un clic: después de responderle, por si el comando abre un cuadro.
  QAccessibleInterface* conectar = QAccessible::queryAccessibleInterface(b.Etiqueta("lblConectar"));
  conectar->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QCOMPARE(b.marcado.marcados, 0);
  QTRY_COMPARE(b.marcado.marcados, 1);
  QVERIFY(conectar->state().disabled);
  QAccessibleInterface* cortar = QAccessible::queryAccessibleInterface(b.Etiqueta("lblCortar"));
  QVERIFY(!cortar->state().disabled);
  QVERIFY(cortar->state().focused);

  // Uno que no responde no se pulsa.
  const int ventanas = QApplication::topLevelWidgets().size();
  QAccessible::queryAccessibleInterface(b.Etiqueta("lblInforme"))
      ->actionInterface()
      ->doAction(QAccessibleActionInterface::pressAction());
  conectar->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QTest::qWait(50);
  QCOMPARE(QApplication::topLevelWidgets().size(), ventanas);
  QCOMPARE(b.marcado.marcados, 1);
}

void ComandosTest::tiempoYGastoSonTextosQueSiguenAlMedidor() {
  Banco b;
  ArrancarActiva(b);
  b.Clic("lblConectar");
  b.Pulsos(3);
  QAccessibleInterface* tiempo = QAccessible::queryAccessibleInterface(b.Etiqueta("lblTiempo"));
  QAccessibleInterface* gasto = QAccessible::queryAccessibleInterface(b.Etiqueta("lblGasto"));
  QCOMPARE(tiempo->role(), QAccessible::StaticText);
  QCOMPARE(gasto->role(), QAccessible::StaticText);
  QCOMPARE(tiempo->text(QAccessible::Name), QStringLiteral("Conectado durante:00:00:03"));
  QCOMPARE(gasto->text(QAccessible::Name), QStringLiteral("Gastado hasta el momento:$0,00"));
}

void ComandosTest::arrastrarElFondoMueveLaVentana() {
  Banco b;
  ArrancarActiva(b);
  frmMain* v = b.ventana.get();
  const QPoint centrada = v->pos();

  struct Caso {
    const char* nombre;
    QWidget* donde;
    QPoint desde;
    QPoint mover;
    Qt::MouseButton boton;
    bool mueve;
  };
  const Caso casos[] = {
      {"el fondo", v, QPoint(150, 30), QPoint(40, 25), Qt::LeftButton, true},
      {"el texto del tiempo", b.Etiqueta("lblTiempo"), QPoint(200, 8), QPoint(-30, 10), Qt::LeftButton, true},
      {"un temblor", v, QPoint(150, 30), QPoint(1, 1), Qt::LeftButton, false},
      {"un comando", b.Etiqueta("lblInforme"), QPoint(20, 10), QPoint(40, 25), Qt::LeftButton, false},
      {"el botón derecho", v, QPoint(150, 30), QPoint(40, 25), Qt::RightButton, false},
  };
  for (const Caso& c : casos) {
    const QPoint antes = v->pos();
    // El puntero se mueve en la pantalla, y la ventana con él: cada posición se da respecto de donde
    // está ahora lo que se agarró.
    const QPoint inicio = c.donde->mapToGlobal(c.desde);
    auto local = [&](QPoint paso) { return c.donde->mapFromGlobal(inicio + paso); };
    QTest::mousePress(c.donde, c.boton, {}, c.desde);
    QTest::mouseMove(c.donde, local(c.mover / 2));
    QTest::mouseMove(c.donde, local(c.mover));
    QTest::mouseRelease(c.donde, c.boton, {}, local(c.mover));
    QVERIFY2(v->pos() == (c.mueve ? antes + c.mover : antes), c.nombre);
    // Soltado, mover el ratón ya no la lleva.
    QTest::mouseMove(v, QPoint(10, 10));
    QVERIFY2(v->pos() == (c.mueve ? antes + c.mover : antes), c.nombre);
  }
  QCOMPARE(b.marcado.marcados, 0);
  QVERIFY(v->pos() != centrada);

  // Oculta y vuelta a mostrar, queda donde se la dejó.
  const QPoint dejada = v->pos();
  v->hide();
  b.ventana->Mostrar();
  QCOMPARE(v->pos(), dejada);
}

QTEST_MAIN(ComandosTest)
#include "comandos_test.moc"
