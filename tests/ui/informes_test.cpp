// SPDX-License-Identifier: GPL-3.0-or-later
// frmInformes de verdad sobre un activity.log de prueba en un directorio temporal.

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "disco_del_sistema.h"
#include "fakes.h"
#include "frm_informes.h"
#include "regional_qt.h"
#include "registro.h"
#include "textos.h"

namespace {

// Anota si el informe ya se veía cuando apareció cada mensaje.
struct DialogosDelInforme final : Dialogos {
  std::vector<Mensaje> mensajes;
  std::vector<bool> informeVisible;
  std::optional<std::string> PedirTexto(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  void MostrarMensaje(const std::string& texto, Botones b, Icono i, const std::string& titulo) override {
    mensajes.push_back({texto, b, i, titulo});
    bool visible = false;
    for (QWidget* w : QApplication::topLevelWidgets()) visible |= qobject_cast<frmInformes*>(w) && w->isVisible();
    informeVisible.push_back(visible);
  }
  bool Preguntar(const std::string&, const std::string&) override { return false; }
  std::optional<std::string> EditarTexto(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
};

struct BancoInforme {
  QTemporaryDir directorio;
  MarcadoFalso marcado;
  TemporizadorFalso temporizador;
  DialogosDelInforme dialogos;
  RelojFalso reloj;
  RegionalQt regional{QLocale(QLocale::Spanish, QLocale::Argentina)};
  DiscoDelSistema disco;
  ProgramaFalso programa;
  Puertos puertos{marcado, temporizador, dialogos, reloj, regional, disco, programa};
  QPointer<frmInformes> informe;

  BancoInforme() { reloj.ahora = CrearFechaHora(2024, 5, 10, 12, 0, 0); }
  ~BancoInforme() { delete informe; }

  std::string Ruta() const { return directorio.filePath(QStringLiteral("activity.log")).toStdString(); }

  void Escribir(const QByteArray& contenido) const {
    QFile archivo(QString::fromStdString(Ruta()));
    if (archivo.open(QIODevice::WriteOnly)) archivo.write(contenido);
  }

  frmInformes* Abrir() {
    informe = new frmInformes(puertos, Ruta());
    informe->Abrir();
    return informe;
  }

  template <typename T>
  T* Control(const char* nombre) const {
    return informe->findChild<T*>(QLatin1String(nombre));
  }

  QString Celda(int fila, int columna) const {
    const QAbstractItemModel* m = Control<QTreeView>("lvInforme")->model();
    return m->data(m->index(fila, columna)).toString();
  }
};

// Hoy; un día atrás aunque terminó hoy; cinco atrás; siete atrás (mes); treinta atrás (solo total).
const QByteArray kRegistro =
    "#2024-05-10 09:00:00#,#2024-05-10 09:12:30#,12,0.15\r\n"
    "#2024-05-09 23:59:00#,#2024-05-10 00:10:00#,11,0.1575\r\n"
    "#2024-05-05 08:00:00#,#2024-05-05 08:12:10#,12,0.1575\r\n"
    "#2024-05-03 10:00:00#,#2024-05-03 10:04:10#,4,.05\r\n"
    "#2024-04-10#,#2024-04-10 00:32:00#,32,0.4\r\n";

}  // namespace

class InformesTest : public QObject {
  Q_OBJECT

 private slots:
  void ventana();
  void controles_data();
  void controles();
  void columnas();
  void filasYCifras();
  void registroGrandeEnOrden();
  void vacio();
  void cifrasEnormes();
  void cerrar_data();
  void cerrar();
  void avisosDeLectura_data();
  void avisosDeLectura();
  void cifrasConElNombreDeSuEtiqueta();
  void informeLargoSeLeeEntero_data();
  void informeLargoSeLeeEntero();
  void cifrasDeCienMilRegistros();
  void listaAnticipadaComoOrdenadaDeNuevo_data();
  void listaAnticipadaComoOrdenadaDeNuevo();
};

void InformesTest::ventana() {
  BancoInforme b;
  b.Escribir(kRegistro);
  frmInformes* v = b.Abrir();
  QCOMPARE(v->windowTitle(), QString(textos::kTituloInforme));
  QCOMPARE(v->size(), QSize(420, 429));
  QCOMPARE(v->minimumSize(), QSize(420, 429));
  QCOMPARE(v->maximumSize(), QSize(420, 429));
  QVERIFY(v->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(!v->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  QVERIFY(!v->isModal());
  QCOMPARE(v->windowType(), Qt::Window);
  const QRect area = QGuiApplication::primaryScreen()->geometry();
  QCOMPARE(v->pos(), QPoint(area.width() / 2 - 420 / 2, area.height() / 2 - 429 / 2));
  // Lo último de la ventana, el botón, entra entero.
  QVERIFY(v->rect().contains(b.Control<QPushButton>("cmdCerrar")->geometry()));
}

void InformesTest::controles_data() {
  QTest::addColumn<QString>("texto");
  QTest::addColumn<QRect>("lugar");
  QTest::newRow("lvInforme") << QString() << QRect(8, 8, 401, 289);
  QTest::newRow("lblGastoDiario") << "Gasto de hoy:" << QRect(16, 312, 73, 17);
  QTest::newRow("txtGastoDiario") << "$ 0,15" << QRect(96, 312, 81, 19);
  QTest::newRow("lblGastoSemanal") << "Gasto semanal:" << QRect(16, 336, 73, 17);
  QTest::newRow("txtGastoSemanal") << "$ 0,32" << QRect(96, 336, 81, 19);
  QTest::newRow("lblGastoMensual") << "Gasto mensual:" << QRect(16, 360, 73, 17);
  QTest::newRow("txtGastoMensual") << "$ 0,05" << QRect(96, 360, 81, 19);
  QTest::newRow("Label1") << "Gasto total:" << QRect(16, 384, 73, 17);
  QTest::newRow("txtGastoTotal") << "$ 0,92" << QRect(96, 384, 81, 19);
  QTest::newRow("cmdCerrar") << "Cerrar" << QRect(304, 392, 105, 25);
}

void InformesTest::controles() {
  QFETCH(QString, texto);
  QFETCH(QRect, lugar);
  BancoInforme b;
  b.Escribir(kRegistro);
  b.Abrir();
  QWidget* control = b.Control<QWidget>(QTest::currentDataTag());
  QVERIFY(control);
  if (auto* l = qobject_cast<QLabel*>(control)) {
    // Si la letra disponible es más ancha que la original, la etiqueta crece hacia la izquierda lo
    // justo para que el texto no se corte; el borde derecho, el de arriba y el alto no cambian.
    const int ancho = std::max(l->fontMetrics().horizontalAdvance(texto), l->fontMetrics().boundingRect(texto).width());
    QCOMPARE(l->geometry().right(), lugar.right());
    QCOMPARE(l->geometry().top(), lugar.top());
    QCOMPARE(l->geometry().height(), lugar.height());
    QCOMPARE(l->geometry().width(), std::max(lugar.width(), ancho));
    QVERIFY(l->geometry().left() >= 0);
    QCOMPARE(l->text(), texto);
    QCOMPARE(l->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    return;
  }
  QCOMPARE(control->geometry(), lugar);
  if (auto* t = qobject_cast<QLineEdit*>(control)) {
    QCOMPARE(t->text(), texto);
    QCOMPARE(t->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QVERIFY(!t->isReadOnly());
  } else if (auto* boton = qobject_cast<QPushButton*>(control)) {
    QCOMPARE(boton->text(), texto);
  }
}

void InformesTest::columnas() {
  BancoInforme b;
  b.Escribir(kRegistro);
  b.Abrir();
  auto* lista = b.Control<QTreeView>("lvInforme");
  const QAbstractItemModel* m = lista->model();
  QCOMPARE(m->columnCount(), 4);
  const QStringList encabezados{"Comienzo", "Fin", "Minutos", "Gasto total"};
  const int anchos[] = {3651, 3651, 1296, 1773};  // centésimas de milímetro
  const double ppp = lista->logicalDpiX();
  for (int c = 0; c < 4; ++c) {
    QCOMPARE(m->headerData(c, Qt::Horizontal).toString(), encabezados[c]);
    QCOMPARE(lista->header()->sectionSize(c), qRound(anchos[c] / 2540.0 * ppp));
  }
  if (ppp == 96) {
    QCOMPARE(lista->header()->sectionSize(0), 138);
    QCOMPARE(lista->header()->sectionSize(3), 67);
  }
  QVERIFY(!lista->isSortingEnabled());
  QVERIFY(lista->uniformRowHeights());
  QVERIFY(!lista->rootIsDecorated());
}

void InformesTest::filasYCifras() {
  BancoInforme b;
  b.Escribir(kRegistro);
  b.Abrir();
  QCOMPARE(b.Control<QTreeView>("lvInforme")->model()->rowCount(), 5);
  const QStringList esperadas[] = {
      {"10/5/24 09:00:00", "10/5/24 09:12:30", "12", "$ 0,15"}, {"9/5/24 23:59:00", "10/5/24 00:10:00", "11", "$ 0,16"},
      {"5/5/24 08:00:00", "5/5/24 08:12:10", "12", "$ 0,16"},   {"3/5/24 10:00:00", "3/5/24 10:04:10", "4", "$ 0,05"},
      {"10/4/24", "10/4/24 00:32:00", "32", "$ 0,40"},
  };
  for (int f = 0; f < 5; ++f) {
    for (int c = 0; c < 4; ++c) QCOMPARE(b.Celda(f, c), esperadas[f][c]);
  }
  // Se suman los importes como se muestran: 0,16 + 0,16 y no 0,1575 + 0,1575, que daría «0,31».
  QCOMPARE(b.Control<QLineEdit>("txtGastoDiario")->text(), QStringLiteral("$ 0,15"));
  QCOMPARE(b.Control<QLineEdit>("txtGastoSemanal")->text(), QStringLiteral("$ 0,32"));
  QCOMPARE(b.Control<QLineEdit>("txtGastoMensual")->text(), QStringLiteral("$ 0,05"));
  QCOMPARE(b.Control<QLineEdit>("txtGastoTotal")->text(), QStringLiteral("$ 0,92"));
  QVERIFY(b.dialogos.mensajes.empty());
}

namespace {

// Un registro de más de 256 kB, que el informe lee en dos mitades: cada línea con sus minutos y su
// importe propios (la línea i, i % 1000 minutos y otros tantos centavos), y `ilegibles` donde se pida.
QByteArray RegistroGrande(int lineas, const std::set<int>& ilegibles = {}) {
  QByteArray texto;
  for (int i = 1; i <= lineas; ++i) {
    if (ilegibles.count(i)) {
      texto += "basura\r\n";
      continue;
    }
    texto += QStringLiteral("#2024-05-%1 09:00:00#,#2024-05-%1 09:12:30#,%2,%3.%4\r\n")
                 .arg(1 + i % 9, 2, 10, QLatin1Char('0'))
                 .arg(i % 1000)
                 .arg(i % 1000 / 100)
                 .arg(i % 100, 2, 10, QLatin1Char('0'))
                 .toLatin1();
  }
  return texto;
}

}  // namespace

// Leído en dos hilos, un registro grande da sus filas en el orden del archivo, sin perder ni repetir
// ninguna donde se partió, y las cifras de todas.
void InformesTest::registroGrandeEnOrden() {
  BancoInforme b;
  const int lineas = 6000;
  const QByteArray texto = RegistroGrande(lineas);
  QVERIFY(texto.size() > 256 * 1024);
  b.Escribir(texto);
  b.Abrir();
  QCOMPARE(b.Control<QTreeView>("lvInforme")->model()->rowCount(), lineas);
  for (int f = 0; f < lineas; ++f) QCOMPARE(b.Celda(f, 2), QString::number((f + 1) % 1000));
  QCOMPARE(b.Celda(lineas - 1, 0), QStringLiteral("7/5/24 09:00:00"));
  // Seis veces 0 + 0,01 + … + 9,99.
  QCOMPARE(b.Control<QLineEdit>("txtGastoTotal")->text(), QStringLiteral("$ 29.970,00"));
  QVERIFY(b.dialogos.mensajes.empty());
}

void InformesTest::vacio() {
  BancoInforme b;
  b.Escribir("");
  b.Abrir();
  QCOMPARE(b.Control<QTreeView>("lvInforme")->model()->rowCount(), 0);
  for (const char* caja : {"txtGastoDiario", "txtGastoSemanal", "txtGastoMensual", "txtGastoTotal"}) {
    QCOMPARE(b.Control<QLineEdit>(caja)->text(), QStringLiteral("$ 0,00"));
  }
  QVERIFY(b.dialogos.mensajes.empty());
}

// Dos registros de 3e38 de hoy, editados a mano: las cifras son la suma entera, sin «inf»; la caja,
// donde no entra, se ve desde el "$" y la da entera al dejar el puntero encima.
void InformesTest::cifrasEnormes() {
  BancoInforme b;
  b.Escribir(
      "#2024-05-10 07:00:00#,#2024-05-10 07:12:00#,12,3e38\r\n"
      "#2024-05-10 08:00:00#,#2024-05-10 08:12:00#,12,3e38\r\n");
  b.Abrir();
  const QString suma = QStringLiteral("$ 600.000.001.099.551.151.555.607.988.562.290.540.544,00");
  for (const char* nombre : {"txtGastoDiario", "txtGastoTotal"}) {
    auto* caja = b.Control<QLineEdit>(nombre);
    QCOMPARE(caja->text(), suma);
    QCOMPARE(caja->toolTip(), suma);
    QCOMPARE(caja->cursorPosition(), 0);
  }
  for (const char* nombre : {"txtGastoSemanal", "txtGastoMensual"}) {
    QCOMPARE(b.Control<QLineEdit>(nombre)->text(), QStringLiteral("$ 0,00"));
    QCOMPARE(b.Control<QLineEdit>(nombre)->toolTip(), QString());
  }
  QCOMPARE(b.Celda(0, 3), QStringLiteral("$ 300.000.000.549.775.575.777.803.994.281.145.270.272,00"));
  QVERIFY(b.dialogos.mensajes.empty());
}

void InformesTest::cerrar_data() {
  QTest::addColumn<bool>("conEscape");
  QTest::newRow("Escape") << true;
  QTest::newRow("cmdCerrar") << false;
}

void InformesTest::cerrar() {
  QFETCH(bool, conEscape);
  BancoInforme b;
  b.Escribir(kRegistro);
  frmInformes* v = b.Abrir();
  QVERIFY(QTest::qWaitForWindowExposed(v));
  if (conEscape) {
    // El foco en la lista, como al abrir: Escape cierra igual.
    b.Control<QTreeView>("lvInforme")->setFocus();
    QTest::keyClick(b.Control<QTreeView>("lvInforme"), Qt::Key_Escape);
  } else {
    QTest::mouseClick(b.Control<QPushButton>("cmdCerrar"), Qt::LeftButton);
  }
  QVERIFY(!v->isVisible());
  QTRY_VERIFY(b.informe.isNull());
}

void InformesTest::avisosDeLectura_data() {
  QTest::addColumn<QByteArray>("contenido");
  QTest::addColumn<QString>("tipo");  // qué hay en lugar del archivo, si no es uno común
  QTest::addColumn<QString>("mensaje");
  QTest::addColumn<int>("filas");

  const QString kArchivo;
  QTest::newRow("falta") << QByteArray() << kArchivo << textos::kFaltaElRegistro << 0;
  QTest::newRow("carpeta") << QByteArray() << "carpeta"
                           << "No se pudo leer el archivo activity.log: es una carpeta, no un archivo." << 0;
#ifndef _WIN32
  // Windows no tiene tuberías con nombre en una carpeta ni /dev/zero.
  QTest::newRow("tubería") << QByteArray() << "tubería"
                           << "No se pudo leer el archivo activity.log: es una tubería (FIFO), no un archivo común."
                           << 0;
  QTest::newRow("/dev/zero") << QByteArray() << "/dev/zero"
                             << "No se pudo leer el archivo activity.log: es un dispositivo, no un archivo común." << 0;
#endif
  QTest::newRow("un terabyte disperso")
      << QByteArray("#2024-05-10 09:00:00#,#2024-05-10 09:12:30#,12,0.15\r\n") << "disperso"
      << "El archivo activity.log mide más de 256 MB: es demasiado grande para un registro de conexiones, y el "
         "informe no lo lee."
      << 0;
  QTest::newRow("una línea ilegible")
      << QByteArray(
             "#2024-05-10 09:00:00#,#2024-05-10 09:12:30#,12,0.15\r\n"
             "basura\r\n"
             "#2024-05-03 10:00:00#,#2024-05-03 10:04:10#,4,0.05\r\n")
      << kArchivo << "Una línea de activity.log no se pudo leer (la línea 2); el informe muestra las demás." << 2;
  QTest::newRow("varias ilegibles")
      << QByteArray(
             "#2024-05-10 09:00:00#,#2024-05-10 09:12:30#,12,0.15\r\n"
             "\r\n"
             "#2024-13-01 10:00:00#,#2024-05-03 10:04:10#,4,0.05\r\n"
             "#2024-05-03 10:00:00#,#2024-05-03 10:04:10#,4,0.05\r\n"
             "#2024-05-03 10:00:00#,#2024-05-03 10:04:10#,cuatro,0.05\r\n"
             "#2024-05-03 10:00:00#,#2024-05-03 10:0")
      << kArchivo
      << "3 líneas de activity.log no se pudieron leer (la primera es la línea 3); el informe muestra las demás." << 2;
  // Más de 256 kB: leídos en dos hilos, el mismo aviso con el número de línea de todo el archivo.
  QTest::newRow("grande, una ilegible en la segunda mitad")
      << RegistroGrande(6000, {4500}) << kArchivo
      << "Una línea de activity.log no se pudo leer (la línea 4500); el informe muestra las demás." << 5999;
  QTest::newRow("grande, ilegibles en las dos mitades")
      << RegistroGrande(6000, {1000, 4000, 5999}) << kArchivo
      << "3 líneas de activity.log no se pudieron leer (la primera es la línea 1000); el informe muestra las demás."
      << 5997;
  QTest::newRow("grande, ilegibles solo en la segunda mitad")
      << RegistroGrande(6000, {4000, 5000}) << kArchivo
      << "2 líneas de activity.log no se pudieron leer (la primera es la línea 4000); el informe muestra las demás."
      << 5998;
  QTest::newRow("ninguna legible") << QByteArray("basura\r\nmás basura\r\n") << kArchivo
                                   << "2 líneas de activity.log no se pudieron leer (la primera es la línea 1)." << 0;
}

void InformesTest::avisosDeLectura() {
  QFETCH(QByteArray, contenido);
  QFETCH(QString, tipo);
  QFETCH(QString, mensaje);
  QFETCH(int, filas);
  BancoInforme b;
  const QByteArray ruta = QFile::encodeName(QString::fromStdString(b.Ruta()));
  if (tipo == "carpeta") {
    QVERIFY(QDir(b.directorio.path()).mkdir(QStringLiteral("activity.log")));
#ifndef _WIN32
  } else if (tipo == "tubería") {
    QCOMPARE(::mkfifo(ruta.constData(), 0600), 0);
#endif
  } else if (tipo == "/dev/zero") {
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), QString::fromStdString(b.Ruta())));
  } else if (!contenido.isEmpty()) {
    b.Escribir(contenido);
    if (tipo == "disperso") QVERIFY(QFile::resize(QString::fromStdString(b.Ruta()), qint64{1} << 40));
  }
  QElapsedTimer reloj;
  reloj.start();
  frmInformes* v = b.Abrir();
  QVERIFY(v->isVisible());
  QCOMPARE(b.dialogos.mensajes.size(), std::size_t{1});
  QCOMPARE(QString::fromStdString(b.dialogos.mensajes[0].texto), mensaje);
  QCOMPARE(b.dialogos.mensajes[0].titulo, std::string("Cronotasa"));
  QVERIFY(b.dialogos.mensajes[0].icono == Icono::Exclamacion);
  QVERIFY(b.dialogos.informeVisible[0]);
  QCOMPARE(b.Control<QTreeView>("lvInforme")->model()->rowCount(), filas);
  // Nada espera en la tubería ni lee el terabyte.
  QVERIFY(reloj.elapsed() < 2000);
}

namespace {

// Los centavos de un importe mostrado («$ 1.234,56»), leídos como texto: sin pasar por un número con coma.
qint64 Centavos(const QString& texto) {
  qint64 centavos = 0;
  for (const QChar c : texto) {
    if (c.isDigit()) centavos = centavos * 10 + c.digitValue();
  }
  return texto.contains(u'-') ? -centavos : centavos;
}

}  // namespace

// Cien mil registros con importes de todo tipo: cada cifra del informe es, al centavo, la suma de lo
// que muestran sus filas (en simple precisión el total se corría medio peso).
void InformesTest::cifrasDeCienMilRegistros() {
  BancoInforme b;
  std::mt19937 azar(7);
  std::uniform_int_distribution<int> dias(0, 40), minutos(1, 300), segundos(0, 86399);
  std::string texto;
  std::vector<FechaHora> comienzos;
  for (int i = 0; i < 100000; ++i) {
    const FechaHora comienzo =
        CrearFechaHora(2024, 5, 10) - std::chrono::days{dias(azar)} + std::chrono::seconds{segundos(azar) / 2};
    const int cobrados = minutos(azar);
    const float gasto =
        i % 101 == 0 ? 1234.565f : static_cast<float>(static_cast<double>(0.0125f) * cobrados) * (1 + i % 3);
    texto += TextoRegistro({comienzo, comienzo + std::chrono::minutes{cobrados}, static_cast<float>(cobrados), gasto});
    comienzos.push_back(comienzo);
  }
  b.Escribir(QByteArray::fromStdString(texto));
  b.Abrir();
  QCOMPARE(b.Control<QTreeView>("lvInforme")->model()->rowCount(), 100000);
  qint64 sumas[4] = {};
  for (int f = 0; f < 100000; ++f) {
    const QString mostrado = b.Celda(f, 3);
    QVERIFY(mostrado.startsWith(QStringLiteral("$ ")));
    const qint64 centavos = Centavos(mostrado);
    const int edad = DiasCalendario(comienzos[static_cast<std::size_t>(f)], b.reloj.ahora);
    sumas[edad == 0 ? 0 : edad < 7 ? 1 : edad < 30 ? 2 : 3] += edad < 30 ? centavos : 0;
    sumas[3] += edad < 30 ? 0 : centavos;
  }
  const qint64 total = sumas[0] + sumas[1] + sumas[2] + sumas[3];
  QCOMPARE(Centavos(b.Control<QLineEdit>("txtGastoDiario")->text()), sumas[0]);
  QCOMPARE(Centavos(b.Control<QLineEdit>("txtGastoSemanal")->text()), sumas[1]);
  QCOMPARE(Centavos(b.Control<QLineEdit>("txtGastoMensual")->text()), sumas[2]);
  QCOMPARE(Centavos(b.Control<QLineEdit>("txtGastoTotal")->text()), total);
  QVERIFY(total > qint64{1} << 24);  // más de lo que un float guarda al centavo
  // Con estas filas la suma en simple precisión ya no da lo que muestran: la prueba ve la falla.
  float simple = 0;
  for (int f = 0; f < 100000; ++f) simple += static_cast<float>(Centavos(b.Celda(f, 3))) / 100;
  QVERIFY(qint64{std::llround(static_cast<double>(simple) * 100)} != total);
  QVERIFY(b.Control<QLineEdit>("txtGastoTotal")->text().contains(u'.'));  // con los miles
  QVERIFY(b.dialogos.mensajes.empty());
}

void InformesTest::cifrasConElNombreDeSuEtiqueta() {
  BancoInforme b;
  b.Escribir(kRegistro);
  b.Abrir();
  // Un lector de pantalla dice qué cifra es cada caja.
  const std::pair<const char*, const char*> pares[] = {{"txtGastoDiario", "Gasto de hoy:"},
                                                       {"txtGastoSemanal", "Gasto semanal:"},
                                                       {"txtGastoMensual", "Gasto mensual:"},
                                                       {"txtGastoTotal", "Gasto total:"}};
  for (const auto& [caja, etiqueta] : pares) {
    QAccessibleInterface* accesible = QAccessible::queryAccessibleInterface(b.Control<QLineEdit>(caja));
    QVERIFY(accesible);
    QCOMPARE(accesible->text(QAccessible::Name), QString::fromUtf8(etiqueta));
    QCOMPARE(accesible->role(), QAccessible::EditableText);
  }
}

void InformesTest::informeLargoSeLeeEntero_data() {
  QTest::addColumn<int>("filas");
  QTest::newRow("pocas, sin barra") << 5;
  QTest::newRow("trescientas") << 300;
  QTest::newRow("diez mil") << 10000;
}

void InformesTest::informeLargoSeLeeEntero() {
  QFETCH(int, filas);
  BancoInforme b;
  // Una conexión por día desde el 1/1/2000, cada una de un minuto más que la anterior.
  QByteArray registro;
  for (int i = 0; i < filas; ++i) {
    const FechaHora comienzo = CrearFechaHora(2000, 1, 1, 20, 0, 0) + std::chrono::days(i);
    const int minutos = i % 600 + 1;
    const FechaHora fin = comienzo + std::chrono::minutes(minutos);
    registro += QByteArray::fromStdString(TextoRegistro(
        RegistroSesion{comienzo, fin, static_cast<float>(minutos), 0.0125f * static_cast<float>(minutos)}));
  }
  b.Escribir(registro);
  frmInformes* v = b.Abrir();
  QVERIFY(QTest::qWaitForWindowExposed(v));
  auto* lista = b.Control<QTreeView>("lvInforme");
  const QAbstractItemModel* m = lista->model();
  QCOMPARE(m->rowCount(), filas);
  // En el orden del archivo.
  QCOMPARE(b.Celda(0, 0), QStringLiteral("1/1/00 20:00:00"));
  QCOMPARE(b.Celda(filas - 1, 2), QString::number((filas - 1) % 600 + 1));

  const bool barra = filas > 5;
  QCOMPARE(lista->verticalScrollBar()->isVisible(), barra);
  // La barra vertical no obliga a una horizontal, ni achica "Gasto total" ni "Minutos".
  QVERIFY(!lista->horizontalScrollBar()->isVisible());
  QVERIFY(lista->header()->length() <= lista->viewport()->width());
  const double ppp = lista->logicalDpiX();
  QCOMPARE(lista->header()->sectionSize(3), qRound(1773 / 2540.0 * ppp));
  QCOMPARE(lista->header()->sectionSize(2), qRound(1296 / 2540.0 * ppp));
  if (!barra) QCOMPARE(lista->header()->sectionSize(0), qRound(3651 / 2540.0 * ppp));
  // Las fechas ceden lo suyo sin cortarse.
  const QFontMetrics letra(lista->font());
  for (int c : {0, 1}) {
    QVERIFY2(letra.horizontalAdvance(QStringLiteral("30/12/2099 23:59:59")) + 8 <= lista->header()->sectionSize(c),
             qPrintable(QString::number(lista->header()->sectionSize(c))));
  }

  // Se abre mostrando lo último, abajo; el teclado sigue desde la última fila.
  const QModelIndex ultima = m->index(filas - 1, 0);
  QCOMPARE(lista->verticalScrollBar()->value(), lista->verticalScrollBar()->maximum());
  QVERIFY(lista->viewport()->rect().contains(lista->visualRect(ultima)));
  if (barra) QVERIFY(!lista->viewport()->rect().intersects(lista->visualRect(m->index(0, 0))));
  QCOMPARE(lista->currentIndex().row(), filas - 1);
  QVERIFY(lista->selectionModel()->selectedIndexes().isEmpty());

  // Los importes, a la derecha de su columna, como su encabezado; lo demás como siempre.
  const auto derecha = Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter);
  QCOMPARE(m->data(m->index(filas - 1, 3), Qt::TextAlignmentRole).value<Qt::Alignment>(), derecha);
  QCOMPARE(m->headerData(3, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(), derecha);
  QVERIFY(!m->data(m->index(0, 2), Qt::TextAlignmentRole).isValid());
  QVERIFY(!m->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).isValid());
  // Y así se dibujan: la tinta del importe llega al borde derecho de la columna; la de los minutos, no.
  const QImage imagen = lista->viewport()->grab().toImage();
  const QRect celda = lista->visualRect(m->index(filas - 1, 3));
  const QRect minutos = lista->visualRect(m->index(filas - 1, 2));
  // Dentro de la celda, sin su borde: el estilo de Windows enmarca la fila actual con una línea de puntos.
  auto ultimaTinta = [&imagen](const QRect& celda) {
    const QRect zona = celda.adjusted(2, 2, -2, -2);
    int x = -1;
    for (int y = zona.top(); y <= zona.bottom(); ++y)
      for (int i = zona.left(); i <= zona.right(); ++i)
        if (qGray(imagen.pixel(i, y)) < 128) x = std::max(x, i);
    return x;
  };
  QVERIFY2(ultimaTinta(celda) >= celda.right() - 8, qPrintable(QString::number(celda.right() - ultimaTinta(celda))));
  QVERIFY(ultimaTinta(minutos) < minutos.right() - 16);

  // Abierta, la lista marca la fila entera y la vista sigue a la fila actual: Inicio lleva a la primera.
  QVERIFY(lista->allColumnsShowFocus());
  QVERIFY(lista->hasAutoScroll());
  QTest::keyClick(lista, Qt::Key_Home);
  QCOMPARE(lista->currentIndex().row(), 0);
  QVERIFY(lista->viewport()->rect().contains(lista->visualRect(m->index(0, 0))));
}

// Un registro grande se ordena en la lista con la cuenta de sus líneas mientras se leen sus registros.
// Acierte la cuenta o no (una línea en blanco, una ilegible, CR sueltos, la última sin salto), la
// ventana es la de la lista ordenada de nuevo con las filas leídas: las mismas filas, la misma barra,
// la misma fila actual, los mismos píxeles.
void InformesTest::listaAnticipadaComoOrdenadaDeNuevo_data() {
  QTest::addColumn<QByteArray>("contenido");
  const QByteArray grande = RegistroGrande(6000);
  QByteArray crSueltos = grande;
  crSueltos.replace("\r\n", "\r");
  QByteArray enBlanco = grande;
  enBlanco.insert(enBlanco.indexOf('\n', enBlanco.size() / 3) + 1, "\r\n");
  QTest::newRow("todas legibles") << grande;
  QTest::newRow("una en blanco") << enBlanco;
  QTest::newRow("una ilegible") << RegistroGrande(6000, {3000});
  QTest::newRow("la primera ilegible") << RegistroGrande(6000, {1});
  QTest::newRow("CR sueltos") << crSueltos;
  QTest::newRow("la última sin salto") << grande.left(grande.size() - 2);
  QTest::newRow("con marca UTF-8") << QByteArray("\xEF\xBB\xBF") + grande;
}

void InformesTest::listaAnticipadaComoOrdenadaDeNuevo() {
  QFETCH(QByteArray, contenido);
  QVERIFY(contenido.size() > 256 * 1024);
  BancoInforme b;
  b.Escribir(contenido);
  const LecturaRegistros leido = LeerTextoRegistros(contenido.toStdString());
  frmInformes* v = b.Abrir();
  QVERIFY(QTest::qWaitForWindowExposed(v));
  auto* lista = b.Control<QTreeView>("lvInforme");
  const QAbstractItemModel* m = lista->model();
  const int filas = static_cast<int>(leido.registros.size());
  QCOMPARE(m->rowCount(), filas);
  for (int f : {0, 1, filas / 2, filas - 1}) {
    QCOMPARE(b.Celda(f, 2), b.regional.TextoNumero(leido.registros[static_cast<std::size_t>(f)].Minutos).c_str());
  }
  QScrollBar* barra = lista->verticalScrollBar();
  QCOMPARE(barra->value(), barra->maximum());
  QCOMPARE(lista->currentIndex().row(), filas - 1);
  const int maximo = barra->maximum();
  const QRect ultima = lista->visualRect(m->index(filas - 1, 0));
  const int anchoFecha = lista->header()->sectionSize(0);
  const QImage antes = lista->viewport()->grab().toImage();

  lista->doItemsLayout();
  lista->scrollToBottom();
  QCOMPARE(barra->maximum(), maximo);
  QCOMPARE(barra->value(), maximo);
  QCOMPARE(lista->visualRect(m->index(filas - 1, 0)), ultima);
  QCOMPARE(lista->header()->sectionSize(0), anchoFecha);
  QCOMPARE(lista->viewport()->grab().toImage(), antes);
}

QTEST_MAIN(InformesTest)
#include "informes_test.moc"
