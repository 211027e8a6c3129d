// SPDX-License-Identifier: GPL-3.0-or-later
// El gráfico de gastos de verdad, abierto desde los menús de la ventana principal sobre un
// activity.log de prueba: las barras, sus detalles, la tabla que lee un lector de pantalla, los
// avisos de lectura y la ventana única.

#include "grafico.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QAction>
#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>

#include <cmath>
#include <vector>

#include "banco.h"
#include "frm_grafico.h"
#include "registro.h"
#include "textos.h"
#include "tray.h"
#include "vista_barras.h"

namespace {

const FechaHora kAhora = CrearFechaHora(2026, 12, 22, 10, 30);

// Diciembre del año pasado (fuera), enero, dos de noviembre (una a 30 días, fuera de los días), dos
// el domingo 20, ninguna el lunes 21, una hoy y una de mañana (un reloj adelantado: en ninguna barra).
const QByteArray kRegistro =
    "#2025-12-31 23:59:00#,#2026-01-01 00:10:00#,11,0.1375\r\n"
    "#2026-01-01#,#2026-01-01 00:32:00#,32,0.4\r\n"
    "#2026-11-22 22:00:00#,#2026-11-22 22:12:00#,12,0.15\r\n"
    "#2026-11-23 09:00:00#,#2026-11-23 09:12:00#,12,0.15\r\n"
    "#2026-12-20 09:00:00#,#2026-12-20 09:11:00#,11,0.1575\r\n"
    "#2026-12-20 21:00:00#,#2026-12-20 21:11:00#,11,0.1575\r\n"
    "#2026-12-22 07:00:00#,#2026-12-22 07:12:00#,12,0.15\r\n"
    "#2026-12-23 09:00:00#,#2026-12-23 09:04:00#,4,.05\r\n";

frmGrafico* GraficoAbierto() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* g = qobject_cast<frmGrafico*>(w); g && g->isVisible()) return g;
  }
  return nullptr;
}

QAction* AccionDelIcono(Banco& b, const char* nombre) {
  QMenu* menu = b.ventana->Icono().findChild<QSystemTrayIcon*>()->contextMenu();
  emit menu->aboutToShow();
  return menu->findChild<QAction*>(QLatin1String(nombre));
}

// El clic derecho en el fondo de la ventana; devuelve la orden del menú que se abre.
QAction* AccionDeLaVentana(Banco& b, const char* nombre) {
  const QPoint lugar(150, 30);
  QContextMenuEvent clic(QContextMenuEvent::Mouse, lugar, b.ventana->mapToGlobal(lugar));
  QApplication::sendEvent(b.ventana.get(), &clic);
  auto* menu = b.ventana->findChild<QMenu*>(QStringLiteral("menuVentana"));
  if (!menu || !menu->isVisible()) return nullptr;
  menu->hide();
  return menu->findChild<QAction*>(QLatin1String(nombre));
}

// El gráfico desde el menú del ícono, como lo abre quien tiene la ventana oculta.
frmGrafico* AbrirDesdeElIcono(Banco& b) {
  QAction* accion = AccionDelIcono(b, "Grafico");
  if (!accion || accion->text() != QString(textos::kGraficoDeGastos) || !accion->isEnabled()) return nullptr;
  accion->trigger();
  return GraficoAbierto();
}

QBarSet* BarrasDe(frmGrafico* grafico, const char* vista) {
  QChart* chart = grafico->findChild<QChartView*>(QLatin1String(vista))->chart();
  const auto series = chart->series();
  if (series.size() != 1) return nullptr;
  auto* barras = qobject_cast<QBarSeries*>(series.front());
  return barras && barras->count() == 1 ? barras->barSets().front() : nullptr;
}

VistaDeBarras* Vista(frmGrafico* grafico, const char* vista) {
  return grafico->findChild<VistaDeBarras*>(QLatin1String(vista));
}

// Los nombres bajo cada barra y, donde empieza un mes o un año, el de abajo.
QStringList Nombres(frmGrafico* grafico, const char* vista) {
  QStringList nombres;
  VistaDeBarras* barras = Vista(grafico, vista);
  for (int i = 0; i < barras->Cantidad(); ++i) {
    nombres << barras->Barra(i).arriba + (barras->Barra(i).abajo.isEmpty() ? QString() : u'/' + barras->Barra(i).abajo);
  }
  return nombres;
}
QStringList MarcasDelEje(frmGrafico* grafico, const char* vista) {
  QChart* chart = grafico->findChild<QChartView*>(QLatin1String(vista))->chart();
  const auto ejes = chart->axes(Qt::Vertical);
  auto* eje = ejes.isEmpty() ? nullptr : qobject_cast<QCategoryAxis*>(ejes.front());
  return eje ? eje->categoriesLabels() : QStringList();
}

QStringList Fila(QTableWidget* tabla, int fila) {
  QStringList textos;
  for (int columna = 0; columna < tabla->columnCount(); ++columna) textos << tabla->item(fila, columna)->text();
  return textos;
}

// El banco con el registro de prueba y la fecha de hoy del gráfico.
void Preparar(Banco& b, const QByteArray& registro = kRegistro) {
  b.Escribir("activity.log", registro);
  b.reloj.ahora = kAhora;
  b.Arrancar();
}

}  // namespace

class GraficoTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup();
  void barrasComoLasCifrasDelNucleo();
  void detalleAlPasarSobreUnaBarra();
  void nombresDerechosTantosComoQuepan();
  void tablaParaLectoresDePantalla();
  void barrasParaLectoresDePantallaYElTeclado();
  void antesDeLaPrimeraConexion_data();
  void antesDeLaPrimeraConexion();
  void unaSolaVentanaYEscapeLaCierra();
  void avisosDeLectura_data();
  void avisosDeLectura();
  void importesConLaConfiguracionRegional();
  void importesEnormes_data();
  void importesEnormes();
};

// Los gráficos no son hijos de la ventana principal: cada prueba cierra los que abrió.
void GraficoTest::cleanup() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<frmGrafico*>(w)) w->close();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QToolTip::hideText();
}

void GraficoTest::barrasComoLasCifrasDelNucleo() {
  Banco b;
  Preparar(b);
  frmGrafico* grafico = AbrirDesdeElIcono(b);
  QVERIFY(grafico);
  QCOMPARE(grafico->windowTitle(), QStringLiteral("Cronotasa: Gráfico de gastos"));
  QVERIFY(!grafico->isModal());

  // Las mismas barras que calcula el núcleo sobre las mismas filas, una por período aunque esté vacío.
  const GraficoGastos nucleo = GraficarGastos(LeerTextoRegistros(kRegistro.toStdString()).registros, kAhora);
  for (auto [vista, barras] : {std::pair{"graficoMeses", &nucleo.meses}, std::pair{"graficoDias", &nucleo.dias}}) {
    QBarSet* valores = BarrasDe(grafico, vista);
    QVERIFY(valores);
    QCOMPARE(valores->count(), static_cast<int>(barras->size()));
    for (int i = 0; i < valores->count(); ++i) {
      QCOMPARE(valores->at(i), static_cast<double>((*barras)[static_cast<std::size_t>(i)].cifra.centavos) / 100);
    }
  }
  // Y son las que se esperan: cada importe tal como lo muestra el informe (0,1575 se ve 0,16).
  QBarSet* meses = BarrasDe(grafico, "graficoMeses");
  const std::vector<double> esperados{0.40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.30, 0.47};
  for (int i = 0; i < 12; ++i) QCOMPARE(meses->at(i), esperados[static_cast<std::size_t>(i)]);
  QBarSet* dias = BarrasDe(grafico, "graficoDias");
  QCOMPARE(dias->at(0), 0.15);
  QCOMPARE(dias->at(27), 0.32);
  QCOMPARE(dias->at(28), 0.0);  // el lunes sin conexiones: su barra está, vacía
  QCOMPARE(dias->at(29), 0.15);

  const QStringList nombresDeMeses = Nombres(grafico, "graficoMeses");
  QCOMPARE(nombresDeMeses.size(), 12);
  QCOMPARE(nombresDeMeses.front(), QStringLiteral("ene/2026"));
  QCOMPARE(nombresDeMeses.at(1), QStringLiteral("feb"));
  QCOMPARE(nombresDeMeses.back(), QStringLiteral("dic"));
  const QStringList nombresDeDias = Nombres(grafico, "graficoDias");
  QCOMPARE(nombresDeDias.size(), 30);
  QCOMPARE(nombresDeDias.front(), QStringLiteral("23/nov 2026"));
  QCOMPARE(nombresDeDias.at(8), QStringLiteral("1/dic 2026"));
  QCOMPARE(nombresDeDias.back(), QStringLiteral("22"));
  // El eje de importes, desde cero, escrito como las cifras del informe.
  const QStringList marcas = MarcasDelEje(grafico, "graficoMeses");
  QVERIFY(marcas.size() >= 3);
  QCOMPARE(marcas.front(), QStringLiteral("$ 0,00"));
  QCOMPARE(marcas.back(), QStringLiteral("$ 0,60"));  // 0,47 redondeado a pasos de 0,20
}

void GraficoTest::detalleAlPasarSobreUnaBarra() {
  Banco b;
  Preparar(b);
  frmGrafico* grafico = AbrirDesdeElIcono(b);
  QVERIFY(grafico);
  QVERIFY(QTest::qWaitForWindowExposed(grafico));
  auto* pestanas = grafico->findChild<QTabWidget*>(QStringLiteral("pestanas"));

  struct Caso {
    int pestana;
    const char* vista;
    int barra;
    QString detalle;
  };
  const Caso casos[] = {
      {0, "graficoMeses", 11, QStringLiteral("diciembre de 2026\n$ 0,47, 3 conexiones")},
      {0, "graficoMeses", 0, QStringLiteral("enero de 2026\n$ 0,40, 1 conexión")},
      {1, "graficoDias", 27, QStringLiteral("domingo, 20 de diciembre de 2026\n$ 0,32, 2 conexiones")},
      {1, "graficoDias", 28, QStringLiteral("lunes, 21 de diciembre de 2026\n$ 0,00, sin conexiones")},
  };
  for (const Caso& caso : casos) {
    pestanas->setCurrentIndex(caso.pestana);
    auto* vista = grafico->findChild<QChartView*>(QLatin1String(caso.vista));
    QVERIFY(QTest::qWaitForWindowExposed(vista->window()));
    // El puntero en la columna de la barra, aunque esté vacía.
    const QPoint enLaVista = Vista(grafico, caso.vista)->Columna(caso.barra).center();
    QTest::mouseMove(vista->viewport(), QPoint(0, 0));
    QTest::mouseMove(vista->viewport(), enLaVista);
    QTRY_COMPARE(QToolTip::text(), caso.detalle);
    QToolTip::hideText();
  }
}

// A cualquier ancho, los nombres bajo las barras se leen derechos, sin pisarse ni salirse: todos
// si caben, y si no, uno de cada tantos contando desde hoy, que siempre está; los meses, siempre.
void GraficoTest::nombresDerechosTantosComoQuepan() {
  Banco b;
  Preparar(b);
  frmGrafico* grafico = AbrirDesdeElIcono(b);
  QVERIFY(grafico);
  grafico->findChild<QTabWidget*>(QStringLiteral("pestanas"))->setCurrentIndex(1);
  VistaDeBarras* dias = Vista(grafico, "graficoDias");
  struct Caso {
    int ancho;
    int minimoDeDias;
    int maximoDeDias;
  };
  const Caso casos[] = {{600, 10, 20}, {grafico->minimumWidth(), 6, 15}, {1400, 30, 30}};
  for (const Caso& caso : casos) {
    grafico->resize(caso.ancho, grafico->height());
    QTRY_COMPARE(grafico->width(), caso.ancho);
    QCoreApplication::processEvents();
    const auto vistas = dias->EtiquetasALaVista();
    int numeros = 0;
    QStringList textos;
    for (std::size_t i = 0; i < vistas.size(); ++i) {
      textos << vistas[i].texto;
      numeros += vistas[i].texto.front().isDigit() ? 1 : 0;
      QVERIFY2(dias->viewport()->rect().contains(vistas[i].lugar.toAlignedRect()), qPrintable(vistas[i].texto));
      QVERIFY2(vistas[i].lugar.height() < vistas[i].lugar.width() * 3, "derechos");
      for (std::size_t j = i + 1; j < vistas.size(); ++j) {
        QVERIFY2(!vistas[i].lugar.intersects(vistas[j].lugar), qPrintable(vistas[i].texto + " y " + vistas[j].texto));
      }
    }
    QVERIFY2(numeros >= caso.minimoDeDias && numeros <= caso.maximoDeDias, qPrintable(textos.join(u' ')));
    QVERIFY2(textos.contains(QStringLiteral("22")), qPrintable(textos.join(u' ')));
    QVERIFY2(textos.contains(QStringLiteral("nov 2026")) && textos.contains(QStringLiteral("dic 2026")),
             qPrintable(textos.join(u' ')));
    // Bajo su barra: el de hoy, bajo la última columna.
    for (const auto& vista : vistas) {
      if (vista.texto == u"22") QVERIFY(std::abs(vista.lugar.center().x() - dias->Columna(29).center().x()) <= 1);
    }
  }
}

void GraficoTest::tablaParaLectoresDePantalla() {
  Banco b;
  Preparar(b);
  frmGrafico* grafico = AbrirDesdeElIcono(b);
  QVERIFY(grafico);
  auto* pestanas = grafico->findChild<QTabWidget*>(QStringLiteral("pestanas"));
  QStringList titulos;
  for (int i = 0; i < pestanas->count(); ++i) titulos << pestanas->tabText(i);
  QCOMPARE(titulos, QStringList({"Gastos por mes", "Gastos por día", "Tabla"}));

  auto* meses = grafico->findChild<QTableWidget*>(QStringLiteral("tablaMeses"));
  auto* dias = grafico->findChild<QTableWidget*>(QStringLiteral("tablaDias"));
  QCOMPARE(meses->rowCount(), 12);
  QCOMPARE(dias->rowCount(), 30);
  QCOMPARE(Fila(meses, 11), QStringList({"diciembre de 2026", "$ 0,47", "3"}));
  QCOMPARE(Fila(meses, 1), QStringList({"febrero de 2026", "$ 0,00", "0"}));
  QCOMPARE(Fila(dias, 27), QStringList({"domingo, 20 de diciembre de 2026", "$ 0,32", "2"}));
  QCOMPARE(Fila(dias, 28), QStringList({"lunes, 21 de diciembre de 2026", "$ 0,00", "0"}));

  // Lo que recibe un lector de pantalla: una tabla con nombre, sus encabezados y sus celdas.
  pestanas->setCurrentIndex(2);
  for (auto [tabla, nombre, columna] :
       {std::tuple{meses, "Gastos por mes", "Mes"}, std::tuple{dias, "Gastos por día", "Día"}}) {
    QAccessibleInterface* accesible = QAccessible::queryAccessibleInterface(tabla);
    QVERIFY(accesible);
    QCOMPARE(accesible->role(), QAccessible::Table);
    QCOMPARE(accesible->text(QAccessible::Name), QString::fromUtf8(nombre));
    QAccessibleTableInterface* celdas = accesible->tableInterface();
    QVERIFY(celdas);
    QCOMPARE(celdas->rowCount(), tabla->rowCount());
    QCOMPARE(celdas->columnDescription(0), QString::fromUtf8(columna));
    QCOMPARE(celdas->columnDescription(1), QStringLiteral("Gasto"));
    const int ultima = tabla->rowCount() - 1;
    QCOMPARE(celdas->cellAt(ultima, 1)->text(QAccessible::Name), tabla->item(ultima, 1)->text());
  }
  // Los gráficos dicen dónde están sus cifras.
  auto* vista = grafico->findChild<QChartView*>(QStringLiteral("graficoMeses"));
  QCOMPARE(QAccessible::queryAccessibleInterface(vista)->text(QAccessible::Name), QStringLiteral("Gastos por mes"));
}

// Cada gráfico, para un lector de pantalla: una lista con nombre y una descripción que dice el
// período, la barra más alta y el total, con un elemento por barra; con el foco, las flechas van de
// barra en barra, que se marca, muestra su detalle y le avisa al lector.
void GraficoTest::barrasParaLectoresDePantallaYElTeclado() {
  Banco b;
  Preparar(b);
  frmGrafico* grafico = AbrirDesdeElIcono(b);
  QVERIFY(grafico);
  QVERIFY(QTest::qWaitForWindowActive(grafico));
  struct Caso {
    const char* vista;
    int pestana;
    const char* nombre;
    const char* descripcion;
    const char* ultima;
    const char* anterior;
  };
  const Caso casos[] = {
      {"graficoMeses", 0, "Gastos por mes",
       "Los últimos 12 meses, de enero de 2026 a diciembre de 2026. El mes más alto: diciembre de 2026, con $ 0,47. "
       "En total: $ 1,17 en 6 conexiones. Las mismas cifras están en la pestaña \"Tabla\".",
       "diciembre de 2026: $ 0,47, 3 conexiones", "noviembre de 2026: $ 0,30, 2 conexiones"},
      {"graficoDias", 1, "Gastos por día",
       "Los últimos 30 días, del lunes, 23 de noviembre de 2026 al martes, 22 de diciembre de 2026. El día más alto: "
       "domingo, 20 de diciembre de 2026, con $ 0,32. En total: $ 0,62 en 4 conexiones. Las mismas cifras están en "
       "la pestaña \"Tabla\".",
       "martes, 22 de diciembre de 2026: $ 0,15, 1 conexión", "lunes, 21 de diciembre de 2026: $ 0,00, sin conexiones"},
  };
  auto* pestanas = grafico->findChild<QTabWidget*>(QStringLiteral("pestanas"));
  for (const Caso& caso : casos) {
    pestanas->setCurrentIndex(caso.pestana);
    VistaDeBarras* vista = Vista(grafico, caso.vista);
    QAccessibleInterface* lista = QAccessible::queryAccessibleInterface(vista);
    QVERIFY(lista);
    QCOMPARE(lista->role(), QAccessible::List);
    QCOMPARE(lista->text(QAccessible::Name), QString::fromUtf8(caso.nombre));
    QCOMPARE(lista->text(QAccessible::Description), QString::fromUtf8(caso.descripcion));
    QCOMPARE(lista->childCount(), vista->Cantidad());
    QAccessibleInterface* ultima = lista->child(lista->childCount() - 1);
    QVERIFY(ultima);
    QCOMPARE(ultima->role(), QAccessible::ListItem);
    QCOMPARE(ultima->text(QAccessible::Name), QString::fromUtf8(caso.ultima));
    QCOMPARE(ultima->parent(), lista);
    QCOMPARE(lista->indexOfChild(ultima), lista->childCount() - 1);
    // Donde está su columna en la pantalla, el lector encuentra la barra.
    QCOMPARE(lista->childAt(ultima->rect().center().x(), ultima->rect().center().y()), ultima);

    // Con el foco, la primera flecha elige la más reciente; después van de una en una.
    vista->setFocus();
    QTRY_VERIFY(vista->hasFocus());
    QTest::keyClick(vista, Qt::Key_Left);
    QCOMPARE(vista->Elegida(), vista->Cantidad() - 1);
    QVERIFY(ultima->state().focused && ultima->state().selected);
    QCOMPARE(lista->focusChild(), ultima);
    QTest::keyClick(vista, Qt::Key_Left);
    QCOMPARE(lista->focusChild()->text(QAccessible::Name), QString::fromUtf8(caso.anterior));
    QVERIFY(!ultima->state().focused);
    QCOMPARE(QToolTip::text(), QString(caso.anterior).replace(QStringLiteral(": "), QStringLiteral("\n")));
    QTest::keyClick(vista, Qt::Key_Home);
    QCOMPARE(vista->Elegida(), 0);
    QTest::keyClick(vista, Qt::Key_Left);
    QCOMPARE(vista->Elegida(), 0);
    QTest::keyClick(vista, Qt::Key_End);
    QCOMPARE(vista->Elegida(), vista->Cantidad() - 1);
    QTest::keyClick(vista, Qt::Key_Right);
    QCOMPARE(vista->Elegida(), vista->Cantidad() - 1);
    QToolTip::hideText();
  }
}

void GraficoTest::unaSolaVentanaYEscapeLaCierra() {
  Banco b;
  Preparar(b);
  // Desde el menú de la ventana, y otra vez desde el del ícono: la misma ventana, al frente.
  QAction* desdeLaVentana = AccionDeLaVentana(b, "Grafico");
  QVERIFY(desdeLaVentana);
  QCOMPARE(desdeLaVentana->text(), QString(textos::kGraficoDeGastos));
  QVERIFY(desdeLaVentana->isEnabled());
  desdeLaVentana->trigger();
  QTRY_VERIFY(GraficoAbierto());
  QPointer<frmGrafico> primero = GraficoAbierto();
  QVERIFY(QTest::qWaitForWindowActive(primero));
  QCOMPARE(AbrirDesdeElIcono(b), primero.data());
  int abiertos = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) abiertos += qobject_cast<frmGrafico*>(w) != nullptr;
  QCOMPARE(abiertos, 1);

  // No es modal: la ventana principal sigue respondiendo mientras está abierto.
  b.Clic("lblConectar");
  QCOMPARE(b.marcado.marcados, 1);
  b.Pulsos(60);
  b.Clic("lblCortar");

  QTest::keyClick(primero, Qt::Key_Escape);
  QVERIFY(!primero->isVisible());
  QTRY_VERIFY(primero.isNull());

  // Se vuelve a leer al abrirlo: la conexión recién cortada aparece en la barra de hoy.
  frmGrafico* segundo = AbrirDesdeElIcono(b);
  QVERIFY(segundo);
  QCOMPARE(segundo->Barras().dias.back().conexiones, std::size_t{2});
}

void GraficoTest::avisosDeLectura_data() {
  QTest::addColumn<QString>("como");
  QTest::addColumn<QString>("aviso");
  QTest::addColumn<int>("conexionesDeHoy");
  QTest::newRow("una ilegible")
      << "basura"
      << "Una línea de activity.log no se pudo leer (la línea 1); el gráfico muestra las demás." << 1;
  QTest::newRow("carpeta") << "carpeta"
                           << "No se pudo leer el archivo activity.log: " << 0;
  QTest::newRow("enorme") << "enorme"
                          << "El archivo activity.log mide más de 256 MB: es demasiado grande para un registro de "
                             "conexiones, y el gráfico no lo lee."
                          << 0;
}

void GraficoTest::avisosDeLectura() {
  QFETCH(QString, como);
  QFETCH(QString, aviso);
  QFETCH(int, conexionesDeHoy);
  Banco b;
  Preparar(b);
  const QString ruta = b.Ruta(QStringLiteral("activity.log"));
  QFile::remove(ruta);
  if (como == u"basura")
    b.Escribir("activity.log", "basura\r\n#2026-12-22 07:00:00#,#2026-12-22 07:12:00#,12,0.15\r\n");
  if (como == u"carpeta") QVERIFY(QDir().mkdir(ruta));
  if (como == u"enorme") {
    QFile archivo(ruta);
    QVERIFY(archivo.open(QIODevice::WriteOnly));
    QVERIFY(archivo.resize(qint64{300} << 20));  // disperso: no ocupa el disco
  }
  frmGrafico* grafico = AbrirDesdeElIcono(b);
  QVERIFY(grafico);
  QCOMPARE(b.dialogos.mensajes.size(), std::size_t{1});
  QVERIFY2(QString::fromStdString(b.dialogos.mensajes[0].texto).startsWith(aviso),
           b.dialogos.mensajes[0].texto.c_str());
  QCOMPARE(b.dialogos.mensajes[0].icono, Icono::Exclamacion);
  // Las barras están, con lo que se pudo leer.
  QCOMPARE(grafico->Barras().dias.back().conexiones, static_cast<std::size_t>(conexionesDeHoy));
  QCOMPARE(BarrasDe(grafico, "graficoDias")->count(), 30);
}

// Sin activity.log o con uno vacío: sin cuadro, con las barras vacías y un renglón que lo dice.
void GraficoTest::antesDeLaPrimeraConexion_data() {
  QTest::addColumn<bool>("conArchivo");
  QTest::addColumn<QByteArray>("registro");
  QTest::addColumn<QString>("renglon");
  const QString todavia =
      QStringLiteral("Todavía no hay conexiones registradas: cada conexión que cueste algo aparecerá aquí.");
  QTest::newRow("sin archivo") << false << QByteArray() << todavia;
  QTest::newRow("vacío") << true << QByteArray() << todavia;
  QTest::newRow("solo de hace años") << true << QByteArray("#2020-01-01 10:00:00#,#2020-01-01 10:12:00#,12,0.15\r\n")
                                     << QStringLiteral("No hubo conexiones en los últimos 12 meses.");
  QTest::newRow("con conexiones") << true << kRegistro << QString();
}

void GraficoTest::antesDeLaPrimeraConexion() {
  QFETCH(bool, conArchivo);
  QFETCH(QByteArray, registro);
  QFETCH(QString, renglon);
  Banco b(true, conArchivo);
  Preparar(b, registro);
  if (!conArchivo) QVERIFY(QFile::remove(b.Ruta(QStringLiteral("activity.log"))));
  frmGrafico* grafico = AbrirDesdeElIcono(b);
  QVERIFY(grafico);
  QCOMPARE(b.dialogos.mensajes.size(), std::size_t{0});
  auto* linea = grafico->findChild<QLabel*>(QStringLiteral("lblRenglon"));
  QVERIFY(linea);
  QCOMPARE(linea->isVisible(), !renglon.isEmpty());
  if (!renglon.isEmpty()) QCOMPARE(linea->text(), renglon);
  QCOMPARE(BarrasDe(grafico, "graficoDias")->count(), 30);
  QCOMPARE(BarrasDe(grafico, "graficoMeses")->count(), 12);
}

// Con otra configuración regional los importes cambian de forma y los nombres siguen en castellano.
void GraficoTest::importesConLaConfiguracionRegional() {
  Banco b;
  b.Escribir("activity.log", kRegistro + "#2026-12-22 08:00:00#,#2026-12-22 08:00:00#,0,1234.5\r\n");
  b.reloj.ahora = kAhora;
  RegionalQt regional{QLocale(QLocale::English, QLocale::UnitedStates)};
  Puertos puertos{b.marcado, *b.temporizador, b.dialogos, b.reloj, regional, b.disco, b.programa};
  auto* grafico = new frmGrafico(puertos, b.Ruta(QStringLiteral("activity.log")).toStdString());
  QPointer<frmGrafico> cuidado = grafico;
  grafico->Abrir();
  auto* meses = grafico->findChild<QTableWidget*>(QStringLiteral("tablaMeses"));
  QCOMPARE(Fila(meses, 11), QStringList({"diciembre de 2026", "$ 1,234.97", "4"}));
  QCOMPARE(MarcasDelEje(grafico, "graficoMeses").front(), QStringLiteral("$ 0.00"));
  QVERIFY(MarcasDelEje(grafico, "graficoMeses").contains(QStringLiteral("$ 1,000.00")));
  QCOMPARE(BarrasDe(grafico, "graficoMeses")->at(11), 1234.97);
  delete cuidado;
}

void GraficoTest::importesEnormes_data() {
  QTest::addColumn<QByteArray>("registro");
  QTest::addColumn<QString>("hoy");
  QTest::addColumn<QStringList>("marcasDeLosDias");
  QTest::newRow("dos de 3e38") << QByteArray(
                                      "#2026-12-22 07:00:00#,#2026-12-22 07:12:00#,12,3e38\r\n"
                                      "#2026-12-22 08:00:00#,#2026-12-22 08:12:00#,12,3e38\r\n")
                               << QStringLiteral("$ 600.000.001.099.551.151.555.607.988.562.290.540.544,00")
                               << QStringList{"$ 0,00", "$ 2 × 10³⁸", "$ 4 × 10³⁸", "$ 6 × 10³⁸", "$ 8 × 10³⁸"};
  QTest::newRow("el mayor y un negativo")
      << QByteArray(
             "#2026-12-21 07:00:00#,#2026-12-21 07:12:00#,12,-3e38\r\n"
             "#2026-12-22 08:00:00#,#2026-12-22 08:12:00#,12,340282350000000000000000000000000000000\r\n")
      << QStringLiteral("$ 340.282.346.638.528.859.811.704.183.484.516.925.440,00")
      << QStringList{"$ -4 × 10³⁸", "$ -2 × 10³⁸", "$ 0,00", "$ 2 × 10³⁸", "$ 4 × 10³⁸"};
  QTest::newRow("uno de 1e30 y centavos") << QByteArray(
                                                 "#2026-12-22 07:00:00#,#2026-12-22 07:12:00#,12,1e30\r\n"
                                                 "#2026-12-22 08:00:00#,#2026-12-22 08:12:00#,12,0.15\r\n")
                                          << QStringLiteral("$ 1.000.000.015.047.466.219.876.688.855.040,15")
                                          << QStringList{"$ 0,00", "$ 5 × 10²⁹", "$ 1 × 10³⁰", "$ 1,5 × 10³⁰"};
  // Hasta un billón, las marcas van enteras, como las cifras.
  QTest::newRow("casi un billón") << QByteArray("#2026-12-22 07:00:00#,#2026-12-22 07:12:00#,12,900000000000\r\n")
                                  << QStringLiteral("$ 899.999.989.760,00")
                                  << QStringList{"$ 0,00", "$ 500.000.000.000,00", "$ 1.000.000.000.000,00"};
}

// Registros editados a mano con importes enormes: la tabla muestra cada suma entera; el eje, marcas
// distintas y exactas, sin «inf» ni «nan» y con lugar para la más larga aun en el tamaño mínimo de
// la ventana; las barras, dentro del eje.
void GraficoTest::importesEnormes() {
  QFETCH(QByteArray, registro);
  QFETCH(QString, hoy);
  QFETCH(QStringList, marcasDeLosDias);
  Banco b;
  Preparar(b, registro);
  frmGrafico* grafico = AbrirDesdeElIcono(b);
  QVERIFY(grafico);
  QVERIFY(QTest::qWaitForWindowExposed(grafico));
  auto* dias = grafico->findChild<QTableWidget*>(QStringLiteral("tablaDias"));
  QCOMPARE(Fila(dias, 29).at(1), hoy);
  for (const char* nombre : {"tablaMeses", "tablaDias"}) {
    auto* tabla = grafico->findChild<QTableWidget*>(QLatin1String(nombre));
    for (int fila = 0; fila < tabla->rowCount(); ++fila) {
      const QString importe = tabla->item(fila, 1)->text();
      QVERIFY2(!importe.contains(QStringLiteral("inf")) && !importe.contains(QStringLiteral("nan")),
               qPrintable(importe));
    }
  }
  QCOMPARE(MarcasDelEje(grafico, "graficoDias"), marcasDeLosDias);
  auto* pestanas = grafico->findChild<QTabWidget*>(QStringLiteral("pestanas"));
  for (const char* nombre : {"graficoMeses", "graficoDias"}) {
    auto* vista = grafico->findChild<QChartView*>(QLatin1String(nombre));
    pestanas->setCurrentWidget(vista);
    QChart* chart = vista->chart();
    auto* eje = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Vertical).front());
    const QStringList marcas = eje->categoriesLabels();
    QCOMPARE(QSet<QString>(marcas.begin(), marcas.end()).size(), marcas.size());
    int larga = 0;
    const QFontMetrics medida(eje->labelsFont());
    for (const QString& marca : marcas) {
      QVERIFY2(!marca.contains(QStringLiteral("inf")) && !marca.contains(QStringLiteral("nan")), qPrintable(marca));
      larga = std::max(larga, medida.horizontalAdvance(marca));
    }
    for (const QSize tamanio : {QSize(600, 420), grafico->minimumSize()}) {
      grafico->resize(tamanio);
      QTRY_COMPARE(vista->width() < 500, tamanio.width() < 500);
      QTRY_VERIFY2(chart->plotArea().left() >= larga,
                   qPrintable(QStringLiteral("%1 < %2").arg(chart->plotArea().left()).arg(larga)));
    }
    QBarSet* barras = BarrasDe(grafico, nombre);
    for (int i = 0; i < barras->count(); ++i) {
      QVERIFY2(barras->at(i) <= eje->max() && barras->at(i) >= eje->min(),
               qPrintable(QStringLiteral("%1 fuera de [%2, %3]").arg(barras->at(i)).arg(eje->min()).arg(eje->max())));
    }
  }
}

QTEST_MAIN(GraficoTest)
#include "grafico_test.moc"
