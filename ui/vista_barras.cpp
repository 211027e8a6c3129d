// SPDX-License-Identifier: GPL-3.0-or-later
#include "vista_barras.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGraphicsSimpleTextItem>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "apariencia.h"

namespace {

// El azul marino de la ventana principal conectada; la elegida, en el pervinca de sus comandos.
const QColor kColorBarra = ColorBgr(0x800000);
const QColor kColorElegida = ColorBgr(0xFF8080);

// El detalle queda mientras el puntero siga en la columna (Qt lo cierra al salir de ella).
constexpr int kDetalleSinPlazo = std::numeric_limits<int>::max();

// Entre dos nombres bajo las barras, al menos esto.
constexpr qreal kSeparacion = 6;

// Una barra como la ve un lector de pantalla: un elemento de la lista, con su fecha y su importe.
class BarraAccesible final : public QAccessibleInterface {
 public:
  BarraAccesible(VistaDeBarras* vista, int indice) : vista_(vista), indice_(indice) {}

  bool isValid() const override { return vista_ && indice_ < vista_->Cantidad(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return vista_ ? vista_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(vista_.data()); }
  QAccessibleInterface* child(int /*indice*/) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface* /*hijo*/) const override { return -1; }
  QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QString text(QAccessible::Text tipo) const override {
    return isValid() && tipo == QAccessible::Name ? vista_->Nombre(indice_) : QString();
  }
  void setText(QAccessible::Text /*tipo*/, const QString& /*texto*/) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect columna = vista_->Columna(indice_);
    return QRect(vista_->viewport()->mapToGlobal(columna.topLeft()), columna.size());
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State estado;
    estado.focusable = true;
    estado.selectable = true;
    if (isValid() && vista_->Elegida() == indice_) {
      estado.selected = true;
      estado.focused = vista_->hasFocus();
    }
    if (!vista_ || !vista_->isVisible()) estado.invisible = true;
    return estado;
  }

 private:
  QPointer<VistaDeBarras> vista_;
  int indice_;
};

// El gráfico como lo ve un lector de pantalla: una lista con nombre (el título) y descripción (el
// período, la barra más alta y el total), con un elemento por barra.
class BarrasAccesibles final : public QAccessibleWidget {
 public:
  explicit BarrasAccesibles(VistaDeBarras* vista) : QAccessibleWidget(vista, QAccessible::List) {}

  ~BarrasAccesibles() override {
    for (const QAccessible::Id id : hijos_) {
      if (id != 0) QAccessible::deleteAccessibleInterface(id);
    }
  }

  int childCount() const override { return Vista()->Cantidad(); }

  QAccessibleInterface* child(int indice) const override {
    if (indice < 0 || indice >= childCount()) return nullptr;
    if (hijos_.size() < static_cast<std::size_t>(childCount()))
      hijos_.resize(static_cast<std::size_t>(childCount()), 0);
    QAccessible::Id& id = hijos_[static_cast<std::size_t>(indice)];
    if (id == 0) id = QAccessible::registerAccessibleInterface(new BarraAccesible(Vista(), indice));
    return QAccessible::accessibleInterface(id);
  }

  int indexOfChild(const QAccessibleInterface* hijo) const override {
    for (std::size_t i = 0; i < hijos_.size(); ++i) {
      if (hijos_[i] != 0 && QAccessible::accessibleInterface(hijos_[i]) == hijo) return static_cast<int>(i);
    }
    return -1;
  }

  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint punto = Vista()->viewport()->mapFromGlobal(QPoint(x, y));
    for (int i = 0; i < childCount(); ++i) {
      if (Vista()->Columna(i).contains(punto)) return child(i);
    }
    return nullptr;
  }

  QAccessibleInterface* focusChild() const override {
    return Vista()->hasFocus() && Vista()->Elegida() >= 0 ? child(Vista()->Elegida()) : nullptr;
  }

 private:
  VistaDeBarras* Vista() const { return static_cast<VistaDeBarras*>(widget()); }

  mutable std::vector<QAccessible::Id> hijos_;
};

QAccessibleInterface* FabricaDeBarras(const QString& clase, QObject* objeto) {
  if (clase == QLatin1String("VistaDeBarras") && objeto && objeto->isWidgetType()) {
    return new BarrasAccesibles(static_cast<VistaDeBarras*>(objeto));
  }
  return nullptr;
}

}  // namespace

VistaDeBarras::VistaDeBarras(const QString& titulo, QWidget* parent) : QChartView(parent) {
  static const bool instalada = (QAccessible::installFactory(FabricaDeBarras), true);
  static_cast<void>(instalada);
  setAccessibleName(titulo);
  setRenderHint(QPainter::Antialiasing);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  chart()->setTitle(titulo);
  chart()->legend()->hide();
  connect(chart(), &QChart::plotAreaChanged, this, &VistaDeBarras::ColocarEtiquetas);
}

void VistaDeBarras::Mostrar(std::vector<BarraVisible> barras, QValueAxis* importes, const QString& descripcion) {
  QChart* grafico = chart();
  grafico->removeAllSeries();
  for (QAbstractAxis* eje : grafico->axes()) {
    grafico->removeAxis(eje);
    delete eje;
  }
  for (auto* etiqueta : arriba_) delete etiqueta;
  for (auto* etiqueta : abajo_) delete etiqueta;
  arriba_.clear();
  abajo_.clear();
  barras_ = std::move(barras);
  elegida_ = -1;
  bajoElPuntero_ = -1;
  setAccessibleDescription(descripcion);

  auto* serie = new QBarSeries;
  valores_ = new QBarSet(grafico->title());
  valores_->setColor(kColorBarra);
  valores_->setBorderColor(kColorBarra);
  valores_->setSelectedColor(kColorElegida);
  // Los nombres de Qt bajo las barras se esconden: se amontonan o se pierden si no caben, y deben
  // ser distintos entre sí (dos «jue 4» a 28 días, en febrero). Los propios van en su lugar.
  auto* categorias = new QBarCategoryAxis;
  for (std::size_t i = 0; i < barras_.size(); ++i) {
    valores_->append(barras_[i].valor);
    categorias->append(QString::number(i));
  }
  serie->append(valores_);
  serie->setBarWidth(0.8);
  grafico->addSeries(serie);
  grafico->addAxis(categorias, Qt::AlignBottom);
  grafico->addAxis(importes, Qt::AlignLeft);
  serie->attachAxis(categorias);
  serie->attachAxis(importes);
  // La letra y el color de los nombres de Qt, que el tema del gráfico les da al agregar el eje.
  const QFont letra = categorias->labelsFont();
  const QBrush color = categorias->labelsBrush();
  categorias->setLabelsVisible(false);
  for (const BarraVisible& barra : barras_) {
    for (auto [texto, lista] : {std::pair{&barra.arriba, &arriba_}, std::pair{&barra.abajo, &abajo_}}) {
      auto* etiqueta = new QGraphicsSimpleTextItem(*texto, grafico);
      etiqueta->setFont(letra);
      etiqueta->setBrush(color);
      etiqueta->setZValue(10);  // sobre el fondo del gráfico, que también es un hijo suyo
      lista->push_back(etiqueta);
    }
  }
  // Lugar para dos renglones de nombres bajo el área de las barras.
  const int renglon = QFontMetrics(letra).height();
  QMargins margenes = grafico->margins();
  margenes.setBottom(2 * renglon + 10);
  grafico->setMargins(margenes);
  ColocarEtiquetas();
}

QString VistaDeBarras::Nombre(int indice) const {
  const BarraVisible& barra = Barra(indice);
  return barra.periodo + QStringLiteral(": ") + barra.gasto;
}

QRect VistaDeBarras::Columna(int indice) const {
  if (barras_.empty()) return {};
  const QRectF area = chart()->plotArea();
  const qreal ancho = area.width() / static_cast<qreal>(barras_.size());
  const QRectF enElGrafico(area.left() + ancho * indice, area.top(), ancho, area.height());
  return mapFromScene(chart()->mapToScene(enElGrafico)).boundingRect();
}

int VistaDeBarras::BarraEn(const QPoint& punto) const {
  for (int i = 0; i < Cantidad(); ++i) {
    if (Columna(i).contains(punto)) return i;
  }
  return -1;
}

void VistaDeBarras::MostrarDetalle(int indice, const QPoint& dondeGlobal) {
  const BarraVisible& barra = Barra(indice);
  QToolTip::showText(dondeGlobal, barra.periodo + u'\n' + barra.gasto, viewport(), Columna(indice), kDetalleSinPlazo);
}

bool VistaDeBarras::viewportEvent(QEvent* evento) {
  switch (evento->type()) {
    case QEvent::ToolTip: {
      // Qt pide un tooltip un momento después de que el puntero se detiene, y el gráfico, que no
      // tiene ninguno, cerraría el detalle: se lo vuelve a dar.
      const auto* ayuda = static_cast<QHelpEvent*>(evento);
      if (const int indice = viewport()->underMouse() ? BarraEn(ayuda->pos()) : -1; indice >= 0) {
        MostrarDetalle(indice, ayuda->globalPos());
      } else {
        QToolTip::hideText();
        evento->ignore();
      }
      return true;
    }
    case QEvent::MouseMove: {
      // Al entrar en una columna, su detalle enseguida; de una a la otra, el detalle la sigue.
      // Uno que llega tarde, con el puntero ya fuera, no vuelve a abrir el detalle.
      const auto* raton = static_cast<QMouseEvent*>(evento);
      const int indice = viewport()->underMouse() ? BarraEn(raton->position().toPoint()) : -1;
      if (indice != bajoElPuntero_) {
        bajoElPuntero_ = indice;
        if (indice >= 0) {
          MostrarDetalle(indice, raton->globalPosition().toPoint());
        } else {
          QToolTip::hideText();
        }
      }
      break;
    }
    case QEvent::Leave:
      // El detalle no tiene plazo: se va con el puntero.
      if (bajoElPuntero_ >= 0) QToolTip::hideText();
      bajoElPuntero_ = -1;
      break;
    default: break;
  }
  return QChartView::viewportEvent(evento);
}

void VistaDeBarras::Elegir(int indice) {
  if (indice < 0 || indice >= Cantidad()) return;
  elegida_ = indice;
  valores_->deselectAllBars();
  valores_->selectBar(indice);
  const QRect columna = Columna(indice);
  if (hasFocus()) MostrarDetalle(indice, viewport()->mapToGlobal(QPoint(columna.center().x(), columna.top())));
  QAccessibleEvent foco(this, QAccessible::Focus);
  foco.setChild(indice);
  QAccessible::updateAccessibility(&foco);
  viewport()->update();
}

void VistaDeBarras::keyPressEvent(QKeyEvent* evento) {
  if (barras_.empty() || evento->modifiers() != Qt::NoModifier) {
    QChartView::keyPressEvent(evento);
    return;
  }
  const int ultima = Cantidad() - 1;
  // Sin barra elegida, la primera flecha elige la más reciente.
  const int actual = elegida_ >= 0 ? elegida_ : ultima + 1;
  switch (evento->key()) {
    case Qt::Key_Left: Elegir(std::max(actual - 1, 0)); break;
    case Qt::Key_Right: Elegir(elegida_ >= 0 ? std::min(actual + 1, ultima) : ultima); break;
    case Qt::Key_Home: Elegir(0); break;
    case Qt::Key_End: Elegir(ultima); break;
    default: QChartView::keyPressEvent(evento); return;
  }
  evento->accept();
}

void VistaDeBarras::focusInEvent(QFocusEvent* evento) {
  QChartView::focusInEvent(evento);
  viewport()->update();
  if (elegida_ >= 0) Elegir(elegida_);
}

void VistaDeBarras::focusOutEvent(QFocusEvent* evento) {
  QChartView::focusOutEvent(evento);
  viewport()->update();
}

void VistaDeBarras::drawForeground(QPainter* pintor, const QRectF& lugar) {
  QChartView::drawForeground(pintor, lugar);
  if (!hasFocus()) return;
  // La marca del foco alrededor de las barras, punteada como la de la ventana principal.
  QPen punteado(palette().color(QPalette::Text), 1);
  punteado.setDashPattern({1.0, 1.0});
  pintor->setPen(punteado);
  pintor->setBrush(Qt::NoBrush);
  pintor->drawRect(chart()->mapToScene(chart()->plotArea()).boundingRect().adjusted(-3, -3, 3, 3));
}

void VistaDeBarras::ColocarEtiquetas() {
  if (barras_.empty()) return;
  const QRectF area = chart()->plotArea();
  const auto cantidad = static_cast<qreal>(barras_.size());
  const qreal ancho = area.width() / cantidad;
  // Si los nombres no caben todos derechos, uno de cada dos (o de cada tres…), contando desde el
  // más reciente, que siempre se ve.
  qreal masAncho = 0;
  for (auto* etiqueta : arriba_) masAncho = std::max(masAncho, etiqueta->boundingRect().width());
  const int paso = std::max(1, static_cast<int>(std::ceil((masAncho + kSeparacion) / std::max(ancho, 1.0))));
  const qreal renglon = arriba_.front()->boundingRect().height();
  const qreal y = area.bottom() + 4;
  qreal finDelAnterior = -std::numeric_limits<qreal>::infinity();
  for (std::size_t i = 0; i < barras_.size(); ++i) {
    const qreal centro = area.left() + ancho * (static_cast<qreal>(i) + 0.5);
    QGraphicsSimpleTextItem* arriba = arriba_[i];
    arriba->setPos(centro - arriba->boundingRect().width() / 2, y);
    arriba->setVisible((barras_.size() - 1 - i) % static_cast<std::size_t>(paso) == 0);
    // El mes (o el año) empieza en el borde de su primera barra, sin pisar al anterior ni salirse.
    QGraphicsSimpleTextItem* abajo = abajo_[i];
    const qreal anchoAbajo = abajo->boundingRect().width();
    const qreal x = std::min(area.left() + ancho * static_cast<qreal>(i), area.right() - anchoAbajo);
    abajo->setPos(x, y + renglon + 2);
    const bool cabe = !barras_[i].abajo.isEmpty() && x >= finDelAnterior + kSeparacion;
    abajo->setVisible(cabe);
    if (cabe) finDelAnterior = x + anchoAbajo;
  }
}

std::vector<VistaDeBarras::EtiquetaALaVista> VistaDeBarras::EtiquetasALaVista() const {
  std::vector<EtiquetaALaVista> vistas;
  for (const auto* lista : {&arriba_, &abajo_}) {
    for (const QGraphicsSimpleTextItem* etiqueta : *lista) {
      if (!etiqueta->isVisible()) continue;
      const QRectF enLaEscena = etiqueta->mapToScene(etiqueta->boundingRect()).boundingRect();
      vistas.push_back({etiqueta->text(), mapFromScene(enLaEscena).boundingRect()});
    }
  }
  return vistas;
}
