// SPDX-License-Identifier: GPL-3.0-or-later
#include "texto_de_glifos.h"

#include <QEvent>
#include <QGlyphRun>
#include <QHash>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QRawFont>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Lectura de las tablas OpenType (todo en orden de bytes de red); fuera de la tabla, cero y falla.
class Tabla {
 public:
  explicit Tabla(QByteArray datos) : datos_(std::move(datos)) {}
  bool Vacia() const { return datos_.isEmpty(); }
  bool Cabe(qsizetype lugar, qsizetype largo) const { return lugar >= 0 && lugar + largo <= datos_.size(); }
  quint16 U16(qsizetype lugar) const {
    if (!Cabe(lugar, 2)) return 0;
    return static_cast<quint16>((static_cast<quint8>(datos_[lugar]) << 8) | static_cast<quint8>(datos_[lugar + 1]));
  }
  quint32 U32(qsizetype lugar) const { return (quint32{U16(lugar)} << 16) | U16(lugar + 2); }

 private:
  QByteArray datos_;
};

// Ajustes de posición que solo cambian el avance de la primera letra de un par (o de una letra
// sola): el avance horizontal y su tabla de dispositivo.
constexpr quint16 kSoloAvance = 0x0004 | 0x0040;

// Las búsquedas de GPOS son todas de una letra o de un par, y solo tocan el avance de la primera:
// entonces, sin sustituciones, darle forma a un texto es sumar los avances de sus pares.
bool PosicionesPorPares(const Tabla& gpos) {
  const qsizetype lista = gpos.U16(8);
  if (!gpos.Cabe(lista, 2)) return false;
  const qsizetype busquedas = gpos.U16(lista);
  for (qsizetype i = 0; i < busquedas; ++i) {
    const qsizetype busqueda = lista + gpos.U16(lista + 2 + 2 * i);
    const int tipoDeLaBusqueda = gpos.U16(busqueda);
    // Saltar las letras de base arma pares con lo que haya entre medio.
    if (!gpos.Cabe(busqueda, 6) || (gpos.U16(busqueda + 2) & 0x0002) != 0) return false;
    const qsizetype partes = gpos.U16(busqueda + 4);
    for (qsizetype j = 0; j < partes; ++j) {
      qsizetype parte = busqueda + gpos.U16(busqueda + 6 + 2 * j);
      int tipo = tipoDeLaBusqueda;
      if (tipo == 9) {  // extensión: el tipo y la parte están más allá
        tipo = gpos.U16(parte + 2);
        parte += static_cast<qsizetype>(gpos.U32(parte + 4));
      }
      if (!gpos.Cabe(parte, 8)) return false;
      if (tipo == 1) {
        if ((gpos.U16(parte + 4) & ~kSoloAvance) != 0) return false;
      } else if (tipo == 2) {
        if ((gpos.U16(parte + 4) & ~kSoloAvance) != 0 || gpos.U16(parte + 6) != 0) return false;
      } else {
        return false;
      }
    }
  }
  return true;
}

// La tabla kern clásica (la que HarfBuzz usa si GPOS no interletra): pares sueltos o por clases,
// horizontales, sin mínimos ni desplazamientos cruzados.
bool KernPorPares(const Tabla& kern) {
  if (kern.U16(0) != 0) return false;  // la versión de Apple, con máquinas de estados
  const int partes = kern.U16(2);
  qsizetype parte = 4;
  for (int i = 0; i < partes; ++i) {
    if (!kern.Cabe(parte, 6)) return false;
    const quint16 cobertura = kern.U16(parte + 4);
    const int formato = cobertura >> 8;
    if ((formato != 0 && formato != 2) || (cobertura & 0x00FF) != 0x0001) return false;
    parte += kern.U16(parte + 2);
  }
  return true;
}

// Lo que hace falta para que la forma de un texto sea la de sus letras sueltas más el interletrado
// de cada par: ninguna sustitución (ni ligaduras ni formas según el contexto) y posiciones por pares.
bool FormaPorPares(const QRawFont& fuente) {
  for (const char* aat : {"morx", "mort", "kerx", "trak"}) {
    if (!fuente.fontTable(aat).isEmpty()) return false;
  }
  const Tabla gsub(fuente.fontTable("GSUB"));
  if (!gsub.Vacia()) {
    const qsizetype lista = gsub.U16(8);
    if (!gsub.Cabe(lista, 2) || gsub.U16(lista) != 0) return false;
  }
  const Tabla gpos(fuente.fontTable("GPOS"));
  if (!gpos.Vacia() && !PosicionesPorPares(gpos)) return false;
  const Tabla kern(fuente.fontTable("kern"));
  return kern.Vacia() || KernPorPares(kern);
}

// Las letras que pueden ir en la parte que cambia: sin escritura propia (cifras, signos, espacios:
// toman la del texto que las precede), de izquierda a derecha o neutras, y sin nada que QPainter
// trate aparte (tabuladores, saltos, el "&" de los atajos, controles).
bool LetraDeLaCola(QChar letra) {
  if (letra.isSurrogate() || letra.unicode() < 0x20 || letra == u'&' || letra == u'\t') return false;
  if (letra.script() != QChar::Script_Common || !letra.isPrint() || letra.isMark()) return false;
  switch (letra.direction()) {
    case QChar::DirL:
    case QChar::DirEN:
    case QChar::DirES:
    case QChar::DirET:
    case QChar::DirCS:
    case QChar::DirON:
    case QChar::DirWS: return true;
    default: return false;
  }
}

// Los estilos que dibujan el texto de una etiqueta con QStyle::drawItemText sin cambiarlo.
bool EstiloConocido(const QStyle* estilo) {
  const QByteArray clase(estilo->metaObject()->className());
  return clase == "QFusionStyle" || clase == "QWindowsStyle" || clase == "QCommonStyle";
}

// Cuántas letras del final se componen con lo guardado; el resto se forma entero y se guarda.
constexpr qsizetype kCola = 4;
// Lo que la tinta de un glifo puede salirse de su caja al dibujarlo.
constexpr qreal kHolgura = 2;
// Textos seguidos que no se pueden componer antes de dejárselos a QLabel.
constexpr int kFallosSeguidos = 3;
// La cola que se acepta antes de volver a dar forma al texto entero.
constexpr qsizetype kColaMaxima = 8;

class GlifosGuardados final : public QObject {
 public:
  explicit GlifosGuardados(QLabel* etiqueta) : QObject(etiqueta), etiqueta_(*etiqueta) {
    setObjectName(Nombre());
    etiqueta->installEventFilter(this);
  }
  // Sin Q_OBJECT, findChild<> no distingue una clase de otra: se busca por el nombre.
  static QString Nombre() { return QStringLiteral("glifos_guardados"); }
  int pinturas = 0;

  bool Posicion(const QString& texto, qsizetype letra, qreal* x) {
    if (letra < 0 || letra >= texto.size() || !Apta() || !MismaFuente() || !fiable_ || principio_.texto.isEmpty() ||
        texto.size() - principio_.texto.size() > kColaMaxima || !texto.startsWith(principio_.texto) ||
        !Componer(texto)) {
      return false;
    }
    *x = posiciones_[static_cast<std::size_t>(letra)].x();
    return true;
  }

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override {
    if (objeto != &etiqueta_) return false;
    if (evento->type() == QEvent::Paint) return Pintar(*static_cast<QPaintEvent*>(evento));
    // Las fuentes pudieron cambiar sin que cambie la de la etiqueta: se vuelve a empezar.
    if (evento->type() == QEvent::ApplicationFontChange || evento->type() == QEvent::StyleChange ||
        evento->type() == QEvent::FontChange) {
      fuenteDelPrincipio_ = QFont();
      proporcion_ = 0;
      fuente_ = QRawFont();
      cajas_.clear();
      principio_ = {};
    }
    return false;
  }

 private:
  // El principio del texto tal como Qt le dio forma la última vez que se dio forma entero.
  struct Principio {
    QString texto;
    std::vector<quint32> indices;
    std::vector<QPointF> posiciones;
  };

  bool Apta() const {
    const QLabel& l = etiqueta_;
    const QFont& f = l.font();
    if (!l.isEnabled() || l.textFormat() != Qt::PlainText || l.alignment() != (Qt::AlignLeft | Qt::AlignTop) ||
        l.layoutDirection() != Qt::LeftToRight || l.wordWrap() || l.margin() != 0 || l.indent() > 0 ||
        l.frameWidth() != 0 || f.underline() || f.overline() || f.strikeOut() || f.letterSpacing() != 0 ||
        f.wordSpacing() != 0 || f.capitalization() != QFont::MixedCase || !EstiloConocido(l.style())) {
      return false;
    }
    // Con un documento de texto (el foco, la selección) QLabel dibuja por él.
    for (const QObject* hijo : l.children()) {
      if (hijo != this && qstrcmp(hijo->metaObject()->className(), "QWidgetTextControl") == 0) return false;
    }
    return true;
  }

  // La forma de un texto corto, como la daría QPainter::drawText en esta etiqueta: una sola
  // corrida de glifos de una sola fuente, uno por letra. Si no, vacía.
  QGlyphRun Forma(const QString& texto) const {
    QTextLayout disposicion(texto, etiqueta_.font(), const_cast<QLabel*>(&etiqueta_));
    QTextOption opcion;
    opcion.setWrapMode(QTextOption::ManualWrap);
    opcion.setTextDirection(Qt::LeftToRight);
    disposicion.setTextOption(opcion);
    disposicion.beginLayout();
    QTextLine linea = disposicion.createLine();
    if (!linea.isValid()) return {};
    linea.setLineWidth(etiqueta_.contentsRect().width());
    linea.setPosition(QPointF(0, 0));
    disposicion.endLayout();
    const QList<QGlyphRun> corridas = disposicion.glyphRuns();
    if (corridas.size() != 1 || corridas.front().glyphIndexes().size() != texto.size()) return {};
    return corridas.front();
  }

  // Avance de la primera letra del par y el glifo de la segunda, dados en el contexto de la
  // escritura del principio.
  struct Par {
    qreal avance = 0;
    quint32 segunda = 0;
    bool valido = false;
  };
  Par ParDe(QChar primera, QChar segunda) {
    const auto guardado = pares_.constFind(Clave(primera, segunda));
    if (guardado != pares_.cend()) return *guardado;
    // Darle forma a un texto cuesta casi lo mismo corto que largo: de una vez todos los pares de las
    // letras conocidas (las del tiempo y el gasto, al menos) con las nuevas.
    if (letras_.isEmpty()) letras_ = QStringLiteral("0123456789:,.$");
    const qsizetype conocidas = letras_.size();
    for (const QChar letra : {primera, segunda}) {
      if (!letras_.contains(letra)) letras_ += letra;
    }
    QString texto;
    for (const QChar a : std::as_const(letras_)) {
      for (const QChar b : std::as_const(letras_)) texto += QString(a) + b;
    }
    if (!Aprender(texto) || !pares_.contains(Clave(primera, segunda))) {
      // Con alguna letra de otra fuente, por ejemplo: solo el par pedido.
      letras_.truncate(conocidas);
      Aprender(QString(primera) + segunda);
    }
    const auto aprendido = pares_.constFind(Clave(primera, segunda));
    if (aprendido != pares_.cend()) return *aprendido;
    pares_.insert(Clave(primera, segunda), Par{});
    return Par{};
  }

  static quint32 Clave(QChar primera, QChar segunda) { return (quint32{primera.unicode()} << 16) | segunda.unicode(); }

  // Guarda el avance de la primera letra de cada par del texto y el glifo de la segunda, tras la
  // última letra con escritura del principio (para que la escritura sea la misma).
  bool Aprender(const QString& pares) {
    const QString texto = contexto_.isNull() ? pares : contexto_ + pares;
    const qsizetype desde = texto.size() - pares.size();
    const QGlyphRun corrida = Forma(texto);
    if (corrida.glyphIndexes().isEmpty() || corrida.rawFont() != fuente_) return false;
    const QList<QPointF> p = corrida.positions();
    const QList<quint32> glifos = corrida.glyphIndexes();
    for (qsizetype i = desde; i + 1 < texto.size(); ++i) {
      if (p[i].y() != baseLinea_ || p[i + 1].y() != baseLinea_) return false;
      const Par par{p[i + 1].x() - p[i].x(), glifos[i + 1], true};
      const quint32 clave = Clave(texto.at(i), texto.at(i + 1));
      const auto lugar = pares_.find(clave);
      if (lugar == pares_.end()) {
        pares_.insert(clave, par);
      } else if (lugar->avance != par.avance || lugar->segunda != par.segunda || !lugar->valido) {
        // El mismo par en otro lugar con otro avance: la forma no es la de sus pares.
        lugar->valido = false;
        return false;
      }
    }
    return true;
  }

  // Los glifos del texto a partir del principio guardado; falso si alguna letra no se puede componer.
  bool Componer(const QString& texto) {
    const qsizetype n = principio_.texto.size();
    indices_.assign(principio_.indices.begin(), principio_.indices.end());
    posiciones_.assign(principio_.posiciones.begin(), principio_.posiciones.end());
    QPointF lugar = posiciones_.back();
    for (qsizetype i = n; i < texto.size(); ++i) {
      if (!LetraDeLaCola(texto.at(i))) return false;
      const Par par = ParDe(texto.at(i - 1), texto.at(i));
      if (!par.valido) return false;
      lugar.rx() += par.avance;
      indices_.push_back(par.segunda);
      posiciones_.push_back(lugar);
    }
    return true;
  }

  // Le da forma al texto entero, guarda su principio y comprueba que componer su cola con lo
  // guardado da lo mismo que Qt; si no, esta fuente no se compone más.
  bool Asentar(const QString& texto) {
    principio_ = {};
    if (!MismaFuente()) {
      fuenteDelPrincipio_ = etiqueta_.font();
      proporcion_ = etiqueta_.devicePixelRatioF();
      puntosPorPulgada_ = etiqueta_.logicalDpiY();
      fiable_ = true;
      fallos_ = 0;
    }
    const QGlyphRun corrida = Forma(texto);
    // Un texto que no se puede componer (una letra de otra fuente, por ejemplo) cuesta darle forma
    // dos veces, la nuestra y la de QLabel: después de unos pocos seguidos, dibuja solo QLabel.
    if (corrida.glyphIndexes().isEmpty()) return Fallo();
    if (corrida.rawFont() != fuente_) {
      fuente_ = corrida.rawFont();
      pares_.clear();
      letras_.clear();
      cajas_.clear();
      formaPorPares_ = FormaPorPares(fuente_);
    }
    if (!formaPorPares_) {
      fiable_ = false;
      return false;
    }
    const QList<QPointF> posiciones = corrida.positions();
    const QList<quint32> indices = corrida.glyphIndexes();
    baseLinea_ = posiciones.front().y();
    if (std::any_of(posiciones.cbegin(), posiciones.cend(), [&](const QPointF& p) { return p.y() != baseLinea_; }))
      return Fallo();
    qsizetype corte = std::max<qsizetype>(1, texto.size() - kCola);
    for (qsizetype i = texto.size() - 1; i >= corte; --i) {
      if (!LetraDeLaCola(texto.at(i))) {
        corte = i + 1;
        break;
      }
    }
    // Las letras de la cola toman la escritura de la última letra que tiene una.
    QChar contexto;
    for (qsizetype i = corte - 1; i >= 0 && contexto.isNull(); --i) {
      const QChar::Script escritura = texto.at(i).script();
      if (escritura != QChar::Script_Common && escritura != QChar::Script_Inherited) contexto = texto.at(i);
    }
    if (contexto.isNull() || contexto.isSurrogate()) contexto = QChar();
    if (contexto.isNull() ? !contexto_.isNull() : contexto_.isNull() || contexto.script() != contexto_.script()) {
      pares_.clear();
      letras_.clear();
    }
    contexto_ = contexto;
    principio_.texto = texto.left(corte);
    principio_.indices.assign(indices.cbegin(), indices.cbegin() + corte);
    principio_.posiciones.assign(posiciones.cbegin(), posiciones.cbegin() + corte);
    if (!Componer(texto) || !std::equal(indices_.cbegin(), indices_.cend(), indices.cbegin(), indices.cend()) ||
        !std::equal(posiciones_.cbegin(), posiciones_.cend(), posiciones.cbegin(), posiciones.cend())) {
      // Lo compuesto no es lo de Qt: esta fuente no se compone más.
      fiable_ = false;
      principio_ = {};
      return false;
    }
    fallos_ = 0;
    return true;
  }

  QRectF Caja(quint32 glifo) {
    const auto guardada = cajas_.constFind(glifo);
    if (guardada != cajas_.cend()) return *guardada;
    return *cajas_.insert(glifo, fuente_.boundingRect(glifo));
  }

  bool Fallo() {
    if (++fallos_ >= kFallosSeguidos) fiable_ = false;
    return false;
  }

  // La fuente, la escala y los puntos por pulgada de la etiqueta son los del principio guardado.
  bool MismaFuente() const {
    return etiqueta_.font() == fuenteDelPrincipio_ && etiqueta_.devicePixelRatioF() == proporcion_ &&
           etiqueta_.logicalDpiY() == puntosPorPulgada_;
  }

  bool Pintar(const QPaintEvent& evento) {
    const QString texto = etiqueta_.text();
    if (texto.isEmpty() || !Apta()) return false;
    // Hasta que el texto cambia por primera vez (al arrancar, mientras no hay conexión) dibuja
    // QLabel: nada que guardar ni aprender antes de la primera pintura de la ventana.
    if (!cambio_) {
      if (primerTexto_.isNull()) primerTexto_ = texto;
      if (texto == primerTexto_) return false;
      cambio_ = true;
      primerTexto_ = QString();
    }
    const bool misma = MismaFuente();
    if (misma && !fiable_) return false;
    const bool vale = misma && !principio_.texto.isEmpty() && texto.size() - principio_.texto.size() <= kColaMaxima &&
                      texto.startsWith(principio_.texto) && Componer(texto);
    if (!vale && !Asentar(texto)) return false;

    // Solo los glifos cuya tinta cae en lo que se pide dibujar: su caja, más dos píxeles por el
    // suavizado y por dónde cae cada glifo dentro de su píxel.
    const QRect contenido = etiqueta_.contentsRect();
    const qreal izquierda = evento.rect().left() - contenido.left() - kHolgura;
    const qreal derecha = evento.rect().right() + 1 - contenido.left() + kHolgura;
    QList<quint32> indices;
    QList<QPointF> posiciones;
    for (std::size_t i = 0; i < indices_.size(); ++i) {
      const QRectF caja = Caja(indices_[i]);
      const qreal x = posiciones_[i].x();
      if (x + caja.left() > derecha || x + caja.right() < izquierda) continue;
      indices << indices_[i];
      posiciones << posiciones_[i];
    }
    ++pinturas;
    if (indices.isEmpty()) return true;
    QGlyphRun corrida;
    corrida.setRawFont(fuente_);
    corrida.setGlyphIndexes(indices);
    corrida.setPositions(posiciones);
    // Como QStyle::drawItemText: la pluma con el color del texto de la etiqueta.
    QPainter pintor(&etiqueta_);
    pintor.setPen(QPen(etiqueta_.palette().brush(etiqueta_.foregroundRole()), pintor.pen().widthF()));
    pintor.drawGlyphRun(QPointF(contenido.topLeft()), corrida);
    return true;
  }

  QLabel& etiqueta_;
  QRawFont fuente_;
  bool formaPorPares_ = false;  // lo que dicen las tablas de fuente_
  bool fiable_ = false;         // con la fuente de la etiqueta se compone
  int fallos_ = 0;
  QChar contexto_;
  qreal baseLinea_ = 0;
  QFont fuenteDelPrincipio_;
  qreal proporcion_ = 0;
  int puntosPorPulgada_ = 0;
  Principio principio_;
  QHash<quint32, Par> pares_;
  bool cambio_ = false;  // el texto ya cambió desde la primera pintura
  QString primerTexto_;
  QHash<quint32, QRectF> cajas_;  // la tinta de cada glifo de fuente_
  QString letras_;                // las letras cuyos pares están en pares_
  std::vector<quint32> indices_;
  std::vector<QPointF> posiciones_;
};

GlifosGuardados* De(const QLabel& etiqueta) {
  return static_cast<GlifosGuardados*>(
      etiqueta.findChild<QObject*>(GlifosGuardados::Nombre(), Qt::FindDirectChildrenOnly));
}

}  // namespace

void DibujarConGlifosGuardados(QLabel& etiqueta) {
  if (!De(etiqueta)) new GlifosGuardados(&etiqueta);
}

bool PosicionConGlifos(QLabel& etiqueta, const QString& texto, qsizetype letra, qreal* x) {
  GlifosGuardados* glifos = De(etiqueta);
  return glifos && glifos->Posicion(texto, letra, x);
}

int PinturasConGlifos(const QLabel& etiqueta) {
  const GlifosGuardados* glifos = De(etiqueta);
  return glifos ? glifos->pinturas : 0;
}
