// SPDX-License-Identifier: GPL-3.0-or-later
// Lo que el programa dibuja por caminos propios para gastar menos: el tiempo y el gasto que se
// redibujan solo donde cambian, y los íconos y el puntero que no pasan por QPixmapCache. Cada uno
// debe dar los mismos píxeles que el camino de siempre de Qt.

#define Q_TEST_QPIXMAPCACHE  // QPixmapCache::totalUsed()
#include <QBitmap>
#include <QCursor>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QScreen>
#include <QStyle>
#include <QTest>

#include "banco.h"
#include "icono.h"
#include "texto_de_glifos.h"
#include "texto_parcial.h"

namespace {

// Lo que hay en la ventana tal como quedó en su memoria de dibujo, sin volver a dibujar nada.
QImage EnPantalla(QWidget& etiqueta) {
  const QPoint lugar = etiqueta.mapTo(etiqueta.window(), QPoint(0, 0));
  return etiqueta.screen()
      ->grabWindow(etiqueta.window()->winId(), lugar.x(), lugar.y(), etiqueta.width(), etiqueta.height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// La etiqueta dibujada entera de nuevo por QLabel mismo, con su texto actual: una gemela igual, sin
// mostrar, sin los glifos guardados de la etiqueta (y fuera de la ventana, que no se vuelve a dibujar).
QImage DibujadaEntera(QLabel& etiqueta) {
  QLabel hermana(etiqueta.text());
  hermana.setAutoFillBackground(etiqueta.autoFillBackground());
  hermana.setPalette(etiqueta.palette());
  hermana.setFont(etiqueta.font());
  hermana.setAlignment(etiqueta.alignment());
  hermana.setMargin(etiqueta.margin());
  hermana.setIndent(etiqueta.indent());
  hermana.setTextFormat(etiqueta.textFormat());
  hermana.setEnabled(etiqueta.isEnabled());
  hermana.resize(etiqueta.size());
  return hermana.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Anota lo que se pidió dibujar en cada pintura de la etiqueta.
class Pinturas final : public QObject {
 public:
  explicit Pinturas(QWidget* etiqueta) { etiqueta->installEventFilter(this); }
  QList<QRect> zonas;

 protected:
  bool eventFilter(QObject*, QEvent* evento) override {
    if (evento->type() == QEvent::Paint) zonas << static_cast<QPaintEvent*>(evento)->rect();
    return false;
  }
};

QIcon IconoDeQt(const QString& patron, std::initializer_list<int> lados) {
  QIcon icono;
  for (const int lado : lados) icono.addFile(patron.arg(lado), QSize(lado, lado));
  return icono;
}

QImage Pintado(const QIcon& icono, const QRect& lugar, QIcon::Mode modo) {
  QImage imagen(lugar.size() + QSize(lugar.x() * 2, lugar.y() * 2), QImage::Format_ARGB32_Premultiplied);
  imagen.fill(Qt::transparent);
  QPainter pintor(&imagen);
  icono.paint(&pintor, lugar, Qt::AlignCenter, modo);
  return imagen;
}

// La ventana a la vista, con "Conectar" pulsado y el reloj del medidor en marcha.
bool ConectadaALaVista(Banco& b) {
  b.Arrancar();
  if (!QTest::qWaitForWindowExposed(b.ventana.get())) return false;
  b.Clic("lblConectar");
  return b.ventana->Temporizador().isActive();
}

}  // namespace

class DibujoTest : public QObject {
  Q_OBJECT

 private slots:
  void soloLaFranjaQueCambiaYLosMismosPixeles_data();
  void soloLaFranjaQueCambiaYLosMismosPixeles();
  void lasEtiquetasDelMedidorSeDibujanComoSiempre();
  void elPulsoDibujaSinDejarleEventosAlBucle();
  void cadaCifraYCadaParEnCadaFuente_data();
  void cadaCifraYCadaParEnCadaFuente();
  void comandosComoConDocumentoDeTexto();
  void iconosComoLosDeQt_data();
  void iconosComoLosDeQt();
  void punteroComoElDelArchivo();
  void nadaQuedaEnQPixmapCache();
};

void DibujoTest::soloLaFranjaQueCambiaYLosMismosPixeles_data() {
  QTest::addColumn<QString>("etiqueta");
  QTest::addColumn<QStringList>("textos");
  QTest::addColumn<bool>("angosta");  // si la última pintura debe ser una franja y no la etiqueta entera
  const QString t = QStringLiteral("Conectado durante:");
  const QString g = QStringLiteral("Gastado hasta el momento:$");
  QTest::newRow("la última cifra") << "lblTiempo" << QStringList{t + "00:00:08", t + "00:00:09"} << true;
  QTest::newRow("acarreo de minutos") << "lblTiempo" << QStringList{t + "00:00:59", t + "00:01:00"} << true;
  QTest::newRow("de 00 a 1 hora: más corto") << "lblTiempo" << QStringList{t + "00:59:59", t + "1:00:00"} << false;
  QTest::newRow("de 9 a 10 horas: más largo") << "lblTiempo" << QStringList{t + "9:59:59", t + "10:00:00"} << false;
  QTest::newRow("desde el rótulo solo") << "lblTiempo" << QStringList{t, t + "00:00:01", t} << false;
  QTest::newRow("centavos") << "lblGasto" << QStringList{g + "0,01", g + "0,02"} << true;
  QTest::newRow("de 0,99 a 1,00") << "lblGasto" << QStringList{g + "0,99", g + "1,00"} << false;
  QTest::newRow("miles") << "lblGasto" << QStringList{g + "999,99", g + "1.000,00"} << false;
  // Pares que el interletrado acerca o aleja: la letra común anterior también se vuelve a dibujar.
  QTest::newRow("interletrado") << "lblTiempo" << QStringList{"ToVA", "ToWA", "To.A", "T.", "AV", "AVAVAV"} << false;
  QTest::newRow("acentos y vacío") << "lblGasto" << QStringList{"Año", "Añó", "", "ñ", "ñññ$"} << false;
}

void DibujoTest::soloLaFranjaQueCambiaYLosMismosPixeles() {
  QFETCH(QString, etiqueta);
  QFETCH(QStringList, textos);
  QFETCH(bool, angosta);
  Banco b;
  b.Arrancar();
  QVERIFY(QTest::qWaitForWindowExposed(b.ventana.get()));
  QLabel* l = b.Etiqueta(qPrintable(etiqueta));
  QVERIFY(l);
  Pinturas pinturas(l);
  QTest::qWait(50);  // la primera pintura de la ventana entera
  QList<QRect> ultimas;
  for (const QString& texto : textos) {
    const bool cambia = texto != l->text();
    pinturas.zonas.clear();
    CambiarTextoParcial(*l, texto);
    QCOMPARE(l->text(), texto);
    if (cambia) QTRY_VERIFY(!pinturas.zonas.isEmpty());
    QTest::qWait(10);
    ultimas = pinturas.zonas;  // antes de que grab() la dibuje entera
    QCOMPARE(EnPantalla(*l), DibujadaEntera(*l));
  }
  if (angosta) {
    QCOMPARE(ultimas.size(), 1);
    QVERIFY2(ultimas.front().width() < l->width() / 3,
             qPrintable(QStringLiteral("se redibujó un ancho de %1").arg(ultimas.front().width())));
  }
}

// Con el medidor de verdad: una hora y pico de pulsos, mirando cada vez lo que quedó en la ventana.
void DibujoTest::lasEtiquetasDelMedidorSeDibujanComoSiempre() {
  Banco b;
  QVERIFY(ConectadaALaVista(b));
  QLabel* tiempo = b.Etiqueta("lblTiempo");
  QLabel* gasto = b.Etiqueta("lblGasto");
  for (const int salto : {1, 1, 8, 50, 1, 3480, 59, 1, 1}) {
    b.reloj.Avanzar(std::chrono::seconds(salto - 1));
    b.Pulsos(1);
    QTest::qWait(20);
    QCOMPARE(EnPantalla(*tiempo), DibujadaEntera(*tiempo));
    QCOMPARE(EnPantalla(*gasto), DibujadaEntera(*gasto));
  }
  QCOMPARE(tiempo->text(), QStringLiteral("Conectado durante:1:00:02"));
  QCOMPARE(gasto->text(), QStringLiteral("Gastado hasta el momento:$0,75"));
  qInfo("La fuente de las etiquetas: %s", qPrintable(QFontInfo(tiempo->font()).family()));
  // Con la fuente que eligió aquí, el camino de los glifos guardados es el que dibujó.
  if (QFontInfo(tiempo->font()).family() == QStringLiteral("Liberation Sans")) {
    QVERIFY(PinturasConGlifos(*tiempo) > 0);
    QVERIFY(PinturasConGlifos(*gasto) > 0);
  }
  b.Clic("lblCortar");
}

// Cuenta los eventos de un tipo que le llegan a un objeto.
class Eventos final : public QObject {
 public:
  Eventos(QObject* objeto, QEvent::Type tipo) : tipo_(tipo) { objeto->installEventFilter(this); }
  int cuantos = 0;

 protected:
  bool eventFilter(QObject*, QEvent* evento) override {
    if (evento->type() == tipo_) ++cuantos;
    return false;
  }

 private:
  QEvent::Type tipo_;
};

// Un pulso con la ventana a la vista deja lo suyo dibujado antes de volver, y no le deja al bucle de
// eventos ni un pedido de pintura ni uno de reacomodar los hijos de la ventana: cada uno le costaría
// al proceso despertarse a sí mismo y otra vuelta del bucle, cada segundo.
void DibujoTest::elPulsoDibujaSinDejarleEventosAlBucle() {
  Banco b;
  QVERIFY(ConectadaALaVista(b));
  QLabel* tiempo = b.Etiqueta("lblTiempo");
  const QRect lugar = tiempo->geometry();
  b.Pulsos(2);
  QTest::qWait(50);
  Pinturas pinturas(tiempo);
  Eventos reacomodos(b.ventana.get(), QEvent::LayoutRequest);
  Eventos pedidos(b.ventana.get(), QEvent::UpdateRequest);
  for (int i = 0; i < 12; ++i) {
    pinturas.zonas.clear();
    b.Pulsos(1);
    QCOMPARE(pinturas.zonas.size(), 1);  // ya dibujada, sin haber vuelto al bucle
    QVERIFY(pinturas.zonas.front().width() < tiempo->width() / 3);
    pedidos.cuantos = 0;  // los que se mandan en el momento no pasan por el bucle
    QCoreApplication::sendPostedEvents();
    QCOMPARE(pedidos.cuantos, 0);
    QCOMPARE(EnPantalla(*tiempo), DibujadaEntera(*tiempo));
  }
  QCOMPARE(reacomodos.cuantos, 0);
  QCOMPARE(tiempo->geometry(), lugar);
  b.Clic("lblCortar");
}

// Las fuentes que la lista del programa puede elegir aquí (Arial es Liberation Sans; Helvetica,
// Nimbus Sans; sin ninguna, DejaVu Sans), en los tamaños de la ventana: cada cifra en cada lugar del
// tiempo y cada par de las letras del tiempo y del gasto, comparando cada vez lo que quedó en la
// ventana con QLabel. Las que sustituyen glifos según el contexto no se componen: dibuja QLabel.
void DibujoTest::cadaCifraYCadaParEnCadaFuente_data() {
  QTest::addColumn<QString>("familia");
  QTest::addColumn<qreal>("puntos");
  QTest::addColumn<bool>("negrita");
  QTest::addColumn<bool>("compone");
  QTest::newRow("Liberation Sans 8") << "Liberation Sans" << 8.0 << false << true;
  QTest::newRow("Liberation Sans 13,5 negrita") << "Liberation Sans" << 13.5 << true << true;
  QTest::newRow("Liberation Sans 11") << "Liberation Sans" << 11.0 << false << true;
  QTest::newRow("DejaVu Sans 8") << "DejaVu Sans" << 8.0 << false << false;
  QTest::newRow("Nimbus Sans 8") << "Nimbus Sans" << 8.0 << false << false;
}

void DibujoTest::cadaCifraYCadaParEnCadaFuente() {
  QFETCH(QString, familia);
  QFETCH(qreal, puntos);
  QFETCH(bool, negrita);
  QFETCH(bool, compone);
  if (!QFontDatabase::families().contains(familia)) QSKIP(qPrintable(familia + QStringLiteral(" no está instalada")));
  Banco b;
  b.Arrancar();
  QVERIFY(QTest::qWaitForWindowExposed(b.ventana.get()));
  QLabel* l = b.Etiqueta("lblTiempo");
  QFont fuente = l->font();
  fuente.setFamilies({familia});
  fuente.setPointSizeF(puntos);
  fuente.setBold(negrita);
  l->setFont(fuente);
  QCOMPARE(QFontInfo(l->font()).family(), familia);
  Pinturas pinturas(l);
  QTest::qWait(50);

  const QString rotulo = QStringLiteral("Conectado durante:");
  const QString letras = QStringLiteral("0123456789:,.$");
  QStringList textos;
  for (const QChar a : letras) {
    for (const QChar c : letras) textos << rotulo + QStringLiteral("1:23:") + a + c;
  }
  const QString hora = QStringLiteral("10:00:00");
  for (qsizetype i = 0; i < hora.size(); ++i) {
    if (hora.at(i) == u':') continue;
    for (char16_t cifra = u'0'; cifra <= u'9'; ++cifra) {
      QString texto = hora;
      texto[i] = QChar(cifra);
      textos << rotulo + texto;
    }
  }
  textos << QStringLiteral("Gastado hasta el momento:$1.111,11") << QStringLiteral("Gastado hasta el momento:$11,11");
  // Las letras que se interletran con los signos que siguen: el par de la última letra del principio
  // y la primera de la cola se compone con su interletrado guardado.
  const QString interletradas = QStringLiteral("TVWYPFAL");
  for (const QChar a : interletradas) {
    for (const QChar c : letras) textos << QString(a) + c << QString(a) + c + c + a + c + c;
  }

  // Cuántos pares de esos se acercan o alejan: alguno debe, o el interletrado guardado no se probó.
  const QFontMetricsF medidas(l->font());
  int paresConInterletrado = 0;
  for (const QChar a : letras + interletradas) {
    for (const QChar c : letras) {
      if (medidas.horizontalAdvance(QString(a) + c) != medidas.horizontalAdvance(a) + medidas.horizontalAdvance(c))
        ++paresConInterletrado;
    }
  }
  qInfo("%s: %d pares con interletrado", qPrintable(QFontInfo(l->font()).family()), paresConInterletrado);
  if (compone) QVERIFY(paresConInterletrado > 0);

  for (const QString& texto : textos) {
    pinturas.zonas.clear();
    const int antes = PinturasConGlifos(*l);
    CambiarTextoParcial(*l, texto);
    QTRY_VERIFY(!pinturas.zonas.isEmpty());
    const QImage nuestra = EnPantalla(*l);
    const QImage esperada = DibujadaEntera(*l);
    if (nuestra != esperada) {
      nuestra.save(QStringLiteral("/tmp/dibujo_fuente_nuestra.png"));
      esperada.save(QStringLiteral("/tmp/dibujo_fuente_esperada.png"));
    }
    QVERIFY2(nuestra == esperada, qPrintable(texto));
    // Cada texto se compuso (no se volvió a QLabel por una composición que no dio lo de Qt), o ninguno.
    QVERIFY2((PinturasConGlifos(*l) > antes) == compone, qPrintable(texto));
  }
}

// Los comandos pueden tener el foco pero se dibujan por el camino del texto simple (sin el documento
// de texto que QLabel se arma para las que pueden tenerlo): deben verse igual que por el documento.
void DibujoTest::comandosComoConDocumentoDeTexto() {
  const auto tieneDocumento = [](const QLabel& l) {
    for (const QObject* hijo : l.children()) {
      if (QByteArray(hijo->metaObject()->className()) == "QWidgetTextControl") return true;
    }
    return false;
  };
  // Al arrancar, solo la que tiene el foco se armó el documento; después, cada una que lo recibió.
  const auto comparar = [&](Banco& b, const char* como, int minimoSinDocumento) {
    int sinDocumento = 0;
    for (const char* nombre :
         {"lblConectar", "lblCortar", "lblInforme", "lblCerrar", "lblControlMin", "lblControlCerrar"}) {
      QLabel* l = b.Etiqueta(nombre);
      // La que recibe el foco sí se arma el documento (QLabel lo hace al recibirlo).
      sinDocumento += tieneDocumento(*l) ? 0 : 1;
      // Hermana de la etiqueta en la misma ventana, para que herede lo mismo.
      QLabel referencia(l->text(), b.ventana.get());
      referencia.setFocusPolicy(Qt::TabFocus);
      referencia.setStyleSheet(l->styleSheet());
      referencia.setAutoFillBackground(l->autoFillBackground());
      referencia.setPalette(l->palette());
      referencia.setFont(l->font());
      referencia.setAlignment(l->alignment());
      referencia.setMargin(l->margin());
      referencia.setIndent(l->indent());
      referencia.setTextFormat(l->textFormat());
      referencia.setEnabled(l->isEnabled());
      referencia.setGeometry(l->geometry());
      referencia.ensurePolished();
      QVERIFY(tieneDocumento(referencia));
      const QImage nuestra = l->grab().toImage();
      const QImage esperada = referencia.grab().toImage();
      if (nuestra != esperada) {
        nuestra.save(QStringLiteral("/tmp/dibujo_%1_nuestra.png").arg(nombre));
        esperada.save(QStringLiteral("/tmp/dibujo_%1_esperada.png").arg(nombre));
      }
      QVERIFY2(nuestra == esperada, qPrintable(QStringLiteral("%1, %2").arg(nombre, como)));
    }
    QVERIFY2(sinDocumento >= minimoSinDocumento, como);
  };
  {
    Banco b;
    b.Arrancar();
    QVERIFY(QTest::qWaitForWindowExposed(b.ventana.get()));
    comparar(b, "al arrancar", 5);
    b.Clic("lblConectar");
    comparar(b, "conectado", 0);
    b.Clic("lblCortar");
    comparar(b, "desconectado", 0);
  }
  {
    Banco b(/*conTarifa=*/false, /*conRegistro=*/false);  // "Informe" sin registro; el precio se pregunta
    b.dialogos.respuestas = {std::string("0"), std::string("0,0118")};
    b.Arrancar();
    comparar(b, "sin registro ni precio", 5);
  }
}

void DibujoTest::iconosComoLosDeQt_data() {
  QTest::addColumn<QIcon>("nuestro");
  QTest::addColumn<QIcon>("deQt");
  QTest::newRow("programa") << IconoDelPrograma()
                            << IconoDeQt(QStringLiteral(":/iconos/cronotasa-%1.png"), {16, 32, 48, 256});
  QTest::newRow("bandeja conectado") << IconoDeLaBandeja(true)
                                     << IconoDeQt(QStringLiteral(":/iconos/cronotasa-conectado-%1.png"),
                                                  {16, 24, 32, 48});
  QTest::newRow("bandeja desconectado") << IconoDeLaBandeja(false)
                                        << IconoDeQt(QStringLiteral(":/iconos/cronotasa-desconectado-%1.png"),
                                                     {16, 24, 32, 48});
}

void DibujoTest::iconosComoLosDeQt() {
  QFETCH(QIcon, nuestro);
  QFETCH(QIcon, deQt);
  QVERIFY(!nuestro.isNull());
  QCOMPARE(nuestro.availableSizes(), deQt.availableSizes());
  for (const QIcon::Mode modo : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
    for (const int lado : {8, 16, 20, 22, 24, 25, 31, 32, 40, 48, 64, 100, 255, 256, 300}) {
      const QSize pedido(lado, lado * 3 / 4);
      QCOMPARE(nuestro.actualSize(pedido, modo), deQt.actualSize(pedido, modo));
      const QImage a = nuestro.pixmap(QSize(lado, lado), modo).toImage();
      const QImage b = deQt.pixmap(QSize(lado, lado), modo).toImage();
      QVERIFY2(a == b, qPrintable(QStringLiteral("%1 px, modo %2").arg(lado).arg(modo)));
      QVERIFY(nuestro.pixmap(pedido, modo).toImage() == deQt.pixmap(pedido, modo).toImage());
    }
    for (const QRect lugar : {QRect(2, 3, 22, 22), QRect(0, 0, 24, 24), QRect(5, 1, 50, 30)}) {
      QVERIFY(Pintado(nuestro, lugar, modo) == Pintado(deQt, lugar, modo));
    }
  }
}

void DibujoTest::punteroComoElDelArchivo() {
  Banco b;
  const QCursor cursor = b.Etiqueta("lblConectar")->cursor();
  QCOMPARE(cursor.bitmap().toImage(), QBitmap(QStringLiteral(":/cursores/mano.xbm")).toImage());
  QCOMPARE(cursor.mask().toImage(), QBitmap(QStringLiteral(":/cursores/mano_mascara.xbm")).toImage());
}

// Cada imagen en QPixmapCache arma un reloj que despierta al programa quieto cada 30 s.
void DibujoTest::nadaQuedaEnQPixmapCache() {
  QPixmapCache::clear();
  QCOMPARE(QPixmapCache::totalUsed(), 0);
  {
    Banco b;
    b.Arrancar();
    QVERIFY(QTest::qWaitForWindowExposed(b.ventana.get()));
    QApplication::setWindowIcon(IconoDelPrograma());
    for (const QIcon& icono : {QApplication::windowIcon(), IconoDeLaBandeja(true), IconoDeLaBandeja(false)}) {
      for (const int lado : {16, 22, 24, 32, 48, 64, 256}) {
        QVERIFY(!icono.pixmap(lado).isNull());
        Pintado(icono, QRect(0, 0, lado, lado), QIcon::Normal);
      }
    }
    b.Clic("lblConectar");
    b.Pulsos(3);
    b.Clic("lblCortar");
    QTest::qWait(20);
  }
  QCOMPARE(QPixmapCache::totalUsed(), 0);
  // La prueba ve lo que dice ver: un ícono de Qt sí deja su imagen.
  IconoDeQt(QStringLiteral(":/iconos/cronotasa-%1.png"), {16}).pixmap(16);
  QVERIFY(QPixmapCache::totalUsed() > 0);
  QPixmapCache::clear();
}

QTEST_MAIN(DibujoTest)
#include "dibujo_test.moc"
