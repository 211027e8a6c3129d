// SPDX-License-Identifier: GPL-3.0-or-later
#include "texto_parcial.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLabel>
#include <QString>

#include <algorithm>
#include <cmath>

#include "texto_de_glifos.h"

namespace {

// Lo que una etiqueta recuerda de su texto entre un cambio y el siguiente, para no darle forma
// (HarfBuzz) a un texto entero en cada pulso.
class MemoriaDelTexto final : public QObject {
 public:
  explicit MemoriaDelTexto(QLabel* etiqueta) : QObject(etiqueta) { setObjectName(Nombre()); }
  // Sin Q_OBJECT, findChild<> no distingue una clase de otra: se busca por el nombre.
  static QString Nombre() { return QStringLiteral("memoria_del_texto"); }
  QString principio;               // el último principio medido
  qreal anchoPrincipio = 0;        // y su ancho
  qreal fin = 0;                   // hasta dónde puede llegar la tinta del texto actual
  QFont fuente;                    // la fuente de los avances guardados
  qreal margen = 0;                // su altura
  QHash<char16_t, qreal> avances;  // el de cada letra suelta, medida una vez

  qreal Avance(const QFontMetricsF& medidas, QChar letra) {
    const auto guardado = avances.constFind(letra.unicode());
    if (guardado != avances.cend()) return *guardado;
    return *avances.insert(letra.unicode(), medidas.horizontalAdvance(letra));
  }
};

// Más de estas letras distintas al final: se mide el texto entero.
constexpr qsizetype kFinCorto = 4;

}  // namespace

void CambiarTextoParcial(QLabel& etiqueta, const QString& texto) {
  const QString anterior = etiqueta.text();
  if (texto == anterior) return;
  auto* memoria = static_cast<MemoriaDelTexto*>(
      etiqueta.findChild<QObject*>(MemoriaDelTexto::Nombre(), Qt::FindDirectChildrenOnly));
  const bool dibujable = etiqueta.isVisible() && etiqueta.updatesEnabled() && etiqueta.textFormat() == Qt::PlainText &&
                         etiqueta.alignment() == (Qt::AlignLeft | Qt::AlignTop) && etiqueta.margin() == 0 &&
                         etiqueta.indent() <= 0 && !etiqueta.wordWrap() && !anterior.contains(u'\n') &&
                         !texto.contains(u'\n') && etiqueta.layoutDirection() == Qt::LeftToRight &&
                         !texto.isRightToLeft() && !anterior.isRightToLeft();
  if (!dibujable) {
    etiqueta.setText(texto);
    delete memoria;
    return;
  }
  const QFontMetricsF medidas(etiqueta.font());
  if (!memoria) memoria = new MemoriaDelTexto(&etiqueta);
  if (memoria->fuente != etiqueta.font() || memoria->margen == 0) {
    memoria->fuente = etiqueta.font();
    // Ninguna letra de esta fuente se sale de su lugar, ni el interletrado de unas pocas la corre,
    // más que su propia altura.
    memoria->margen = std::ceil(medidas.height());
    memoria->avances.clear();
    memoria->principio.clear();
    memoria->anchoPrincipio = 0;
    memoria->fin = medidas.horizontalAdvance(anterior) + memoria->margen;
  }
  const qreal margen = memoria->margen;

  // Lo que tienen en común al principio, sin la última letra común: el interletrado entre ella y la
  // siguiente puede cambiar con la siguiente.
  qsizetype comun = 0;
  const qsizetype minimo = std::min(anterior.size(), texto.size());
  while (comun < minimo && anterior.at(comun) == texto.at(comun)) ++comun;
  comun = std::max<qsizetype>(0, comun - 1);
  if (comun > 0 && texto.at(comun - 1).isHighSurrogate()) --comun;

  // El principio se mide entero (con su interletrado) una vez por cada principio distinto: las
  // decenas de segundo cambian cada diez pulsos. Lo que sigue, si es corto, por letras sueltas.
  const QString principio = texto.left(comun);
  // Con los glifos guardados de la etiqueta, dónde empieza la letra que sigue al principio.
  if (principio != memoria->principio) {
    memoria->principio = principio;
    qreal x = 0;
    memoria->anchoPrincipio =
        comun > 0 && PosicionConGlifos(etiqueta, texto, comun, &x) ? x : medidas.horizontalAdvance(principio);
  }
  qreal fin = 0;
  if (texto.size() - comun <= kFinCorto) {
    fin = memoria->anchoPrincipio;
    for (qsizetype i = comun; i < texto.size(); ++i) fin += memoria->Avance(medidas, texto.at(i));
    fin += margen;
  } else {
    fin = medidas.horizontalAdvance(texto) + margen;
  }

  const QRect contenido = etiqueta.contentsRect();
  const int izquierda =
      std::max(contenido.left(), static_cast<int>(std::floor(contenido.left() + memoria->anchoPrincipio - margen)));
  const int derecha =
      std::min(contenido.right() + 1, static_cast<int>(std::ceil(contenido.left() + std::max(fin, memoria->fin))));
  memoria->fin = fin;

  // QLabel::setText pide la etiqueta entera; mientras cambia el texto no se aceptan pedidos, y
  // después se dibuja solo la franja, ya: pedirla para después le costaría al pulso un evento
  // y otra vuelta del bucle (avisarse a sí mismo, despertar, leer el aviso).
  etiqueta.setAttribute(Qt::WA_UpdatesDisabled, true);
  etiqueta.setText(texto);
  etiqueta.setAttribute(Qt::WA_UpdatesDisabled, false);
  if (derecha > izquierda) etiqueta.repaint(QRect(izquierda, contenido.top(), derecha - izquierda, contenido.height()));
}
