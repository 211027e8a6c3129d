// SPDX-License-Identifier: GPL-3.0-or-later
#include "frm_informes.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <utility>

#include "aparecer.h"
#include "apariencia.h"
#include "puertos.h"
#include "resumen.h"

namespace {

enum Columna { kComienzo, kFin, kMinutos, kGastoTotal, kColumnas };

// Anchos de las columnas en centésimas de milímetro.
constexpr int kAnchos[kColumnas] = {3651, 3651, 1296, 1773};

QString Texto(const std::string& texto) { return QString::fromStdString(texto); }

QVariant AlineacionImporte() { return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter)); }

// Una cifra en su caja. Una que no entra (un registro editado a mano con importes enormes) se ve
// desde su comienzo, el "$" y las primeras cifras, como se lee un número, y entera al dejar el
// puntero encima; la caja la tiene entera para copiarla o para un lector de pantalla.
void MostrarCifra(QLineEdit* caja, const std::string& cifra) {
  const QString texto = Texto(cifra);
  caja->setText(texto);
  const int lugar = caja->contentsRect().width() - 2 * caja->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
  const bool entra = caja->fontMetrics().horizontalAdvance(texto) <= lugar;
  caja->setToolTip(entra ? QString() : texto);
  if (!entra) caja->setCursorPosition(0);
}

}  // namespace

ModeloInforme::ModeloInforme(const Regional& regional, std::vector<RegistroSesion> primeras,
                             std::vector<RegistroSesion> siguientes, QObject* parent)
    : QAbstractTableModel(parent),
      regional_(regional),
      primeras_(std::move(primeras)),
      siguientes_(std::move(siguientes)),
      filas_(primeras_.size() + siguientes_.size()) {}

ModeloInforme::ModeloInforme(const Regional& regional, std::size_t filas, const RegistroSesion& primera,
                             QObject* parent)
    : QAbstractTableModel(parent), regional_(regional), primeras_{primera}, filas_(filas) {}

bool ModeloInforme::Poner(std::vector<RegistroSesion> primeras, std::vector<RegistroSesion> siguientes) {
  const std::size_t filas = primeras.size() + siguientes.size();
  const RegistroSesion* primera = !primeras.empty()     ? &primeras.front()
                                  : !siguientes.empty() ? &siguientes.front()
                                                        : nullptr;
  const bool vale = filas == filas_ && primera && !primeras_.empty() && *primera == primeras_.front();
  if (!vale) beginResetModel();
  primeras_ = std::move(primeras);
  siguientes_ = std::move(siguientes);
  filas_ = filas;
  if (!vale) endResetModel();
  return vale;
}

int ModeloInforme::rowCount(const QModelIndex& padre) const { return padre.isValid() ? 0 : static_cast<int>(filas_); }

int ModeloInforme::columnCount(const QModelIndex& padre) const { return padre.isValid() ? 0 : kColumnas; }

QModelIndex ModeloInforme::index(int fila, int columna, const QModelIndex& padre) const {
  const bool dentro =
      !padre.isValid() && fila >= 0 && columna >= 0 && columna < kColumnas && static_cast<std::size_t>(fila) < filas_;
  return dentro ? createIndex(fila, columna) : QModelIndex();
}

Qt::ItemFlags ModeloInforme::flags(const QModelIndex& indice) const {
  // Las mismas de QAbstractTableModel para una celda de la tabla.
  if (!indice.isValid() || indice.model() != this || static_cast<std::size_t>(indice.row()) >= filas_ ||
      indice.column() >= kColumnas)
    return {};
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

QVariant ModeloInforme::data(const QModelIndex& indice, int rol) const {
  // Los importes, alineados a la derecha: las cifras quedan una bajo la otra.
  if (rol == Qt::TextAlignmentRole && indice.column() == kGastoTotal) return AlineacionImporte();
  // Las filas anticipadas que aún no se leyeron no tienen texto.
  if (rol != Qt::DisplayRole || !indice.isValid() ||
      static_cast<std::size_t>(indice.row()) >= primeras_.size() + siguientes_.size())
    return {};
  const RegistroSesion& fila = Fila(static_cast<std::size_t>(indice.row()));
  switch (indice.column()) {
    case kComienzo: return Texto(regional_.TextoFechaHora(fila.Comienzo));
    case kFin: return Texto(regional_.TextoFechaHora(fila.Fin));
    case kMinutos: return Texto(regional_.TextoNumero(fila.Minutos));
    case kGastoTotal: return QStringLiteral("$ ") + Texto(regional_.TextoImporte(fila.Gasto));
    default: return {};
  }
}

QVariant ModeloInforme::headerData(int seccion, Qt::Orientation orientacion, int rol) const {
  if (rol == Qt::TextAlignmentRole && orientacion == Qt::Horizontal && seccion == kGastoTotal) {
    return AlineacionImporte();
  }
  if (rol != Qt::DisplayRole || orientacion != Qt::Horizontal) return {};
  switch (seccion) {
    case kComienzo: return QStringLiteral("Comienzo");
    case kFin: return QStringLiteral("Fin");
    case kMinutos: return QStringLiteral("Minutos");
    case kGastoTotal: return QStringLiteral("Gasto total");
    default: return {};
  }
}

frmInformes::frmInformes(Puertos& puertos, std::string rutaRegistro, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      puertos_(puertos),
      rutaRegistro_(std::move(rutaRegistro)) {
  setObjectName(QStringLiteral("frmInformes"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Cronotasa: Informes"));
  setFixedSize(Px(6300), Px(6435));
  setFont(FuenteSansSerif(8));

  lvInforme = new QTreeView(this);
  lvInforme->setObjectName(QStringLiteral("lvInforme"));
  lvInforme->setGeometry(RectTwips(120, 120, 6015, 4335));
  lvInforme->setRootIsDecorated(false);
  lvInforme->setItemsExpandable(false);
  lvInforme->setUniformRowHeights(true);
  lvInforme->setSortingEnabled(false);
  lvInforme->setAllColumnsShowFocus(true);
  lvInforme->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvInforme->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvInforme->header()->setStretchLastSection(false);
  lvInforme->header()->setSectionsMovable(false);
  // Con muchas filas aparece la barra vertical y achica la vista: ahí se ajustan las columnas.
  lvInforme->viewport()->installEventFilter(this);

  const auto derecha = Qt::AlignRight | Qt::AlignTop;
  auto etiqueta = [this, derecha](const char* nombre, const QString& texto, const QRect& lugar) {
    auto* l = new QLabel(texto, this);
    l->setObjectName(QLatin1String(nombre));
    l->setAlignment(derecha);
    // Con una letra de reemplazo más ancha que la original el texto no entraría: la etiqueta crece
    // hacia la izquierda y conserva el borde derecho que la alinea con su caja.
    const int necesario =
        std::max(l->fontMetrics().horizontalAdvance(texto), l->fontMetrics().boundingRect(texto).width());
    QRect medida = lugar;
    if (necesario > medida.width()) medida.setLeft(std::max(0, lugar.right() + 1 - necesario));
    l->setGeometry(medida);
    return l;
  };
  auto caja = [this](const char* nombre, const QRect& lugar) {
    auto* t = new QLineEdit(this);
    t->setObjectName(QLatin1String(nombre));
    t->setGeometry(lugar);
    t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return t;
  };
  lblGastoDiario = etiqueta("lblGastoDiario", QStringLiteral("Gasto de hoy:"), RectTwips(240, 4680, 1095, 255));
  txtGastoDiario = caja("txtGastoDiario", RectTwips(1440, 4680, 1215, 285));
  lblGastoSemanal = etiqueta("lblGastoSemanal", QStringLiteral("Gasto semanal:"), RectTwips(240, 5040, 1095, 255));
  txtGastoSemanal = caja("txtGastoSemanal", RectTwips(1440, 5040, 1215, 285));
  lblGastoMensual = etiqueta("lblGastoMensual", QStringLiteral("Gasto mensual:"), RectTwips(240, 5400, 1095, 255));
  txtGastoMensual = caja("txtGastoMensual", RectTwips(1440, 5400, 1215, 285));
  Label1 = etiqueta("Label1", QStringLiteral("Gasto total:"), RectTwips(240, 5760, 1095, 255));
  txtGastoTotal = caja("txtGastoTotal", RectTwips(1440, 5760, 1215, 285));
  // Cada cifra lleva por nombre su etiqueta, para quien la lee con un lector de pantalla.
  lblGastoDiario->setBuddy(txtGastoDiario);
  lblGastoSemanal->setBuddy(txtGastoSemanal);
  lblGastoMensual->setBuddy(txtGastoMensual);
  Label1->setBuddy(txtGastoTotal);

  cmdCerrar = new QPushButton(QStringLiteral("Cerrar"), this);
  cmdCerrar->setObjectName(QStringLiteral("cmdCerrar"));
  cmdCerrar->setGeometry(RectTwips(4560, 5880, 1575, 375));
  connect(cmdCerrar, &QPushButton::clicked, this, &QWidget::close);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, cmdCerrar, &QPushButton::click);
}

void frmInformes::Abrir() {
  Cargar();
  AparecerConAviso(*this, puertos_.dialogos, AvisoDeLectura(lectura_, hayFilas_));
}

void frmInformes::Cargar() {
  CentrarEnSuPantalla(*this);

  // Los registros se leen y se suman en otro hilo. Mientras, si el registro es largo, este cuenta
  // sus líneas y ordena la lista con esa cuenta, que casi siempre es la de los registros: de las
  // filas la lista solo pide índices, y la altura de la primera.
  LecturaAparte aparte(puertos_.disco, rutaRegistro_, puertos_.reloj.Ahora());
  ModeloInforme* modelo = nullptr;
  if (aparte.EnOtroHilo()) {
    const Anticipo anticipo = AnticiparRegistros(puertos_.disco, rutaRegistro_);
    if (anticipo.primero) {
      modelo = new ModeloInforme(puertos_.regional, anticipo.filas, *anticipo.primero, this);
      lvInforme->setModel(modelo);
      AjustarColumnas();
      lvInforme->doItemsLayout();
    }
  }
  LecturaAparte::Hecho hecho = aparte.Terminar();
  lectura_ = std::move(hecho.leido.lectura);
  if (!modelo) {
    modelo =
        new ModeloInforme(puertos_.regional, std::move(lectura_.registros), std::move(hecho.leido.siguientes), this);
    lvInforme->setModel(modelo);
    AjustarColumnas();
  } else if (!modelo->Poner(std::move(lectura_.registros), std::move(hecho.leido.siguientes))) {
    AjustarColumnas();
  }
  lectura_.registros.clear();
  hayFilas_ = modelo->rowCount() > 0;

  // Lo más reciente a la vista, abajo, en el orden del archivo; el teclado sigue desde ahí. La lista
  // buscaría esa fila entre todas, de a una, para repintar la marca de la fila entera y otra vez al
  // mostrarse, para llevarla a la vista: con la ventana oculta y la lista ya abajo no hace falta, y
  // las dos opciones vuelven antes de que se vea (el desplazamiento, en showEvent).
  lvInforme->setAllColumnsShowFocus(false);
  lvInforme->setAutoScroll(false);
  if (hayFilas_) {
    lvInforme->selectionModel()->setCurrentIndex(modelo->index(modelo->rowCount() - 1, 0),
                                                 QItemSelectionModel::NoUpdate);
  }
  lvInforme->scrollToBottom();
  lvInforme->setAllColumnsShowFocus(true);

  const ResumenGasto& resumen = hecho.resumen;
  const Regional& regional = puertos_.regional;
  MostrarCifra(txtGastoDiario, TextoCifra(resumen.curGastoDiario, regional));
  MostrarCifra(txtGastoSemanal, TextoCifra(resumen.curGastoSemanal, regional));
  MostrarCifra(txtGastoMensual, TextoCifra(resumen.curGastoMensual, regional));
  MostrarCifra(txtGastoTotal, TextoCifra(resumen.curGastoTotal, regional));
}

void frmInformes::AjustarColumnas() {
  const double puntosPorPulgada = lvInforme->logicalDpiX();
  int anchos[kColumnas];
  int total = 0;
  for (int columna = 0; columna < kColumnas; ++columna) {
    anchos[columna] = static_cast<int>(std::lround(kAnchos[columna] * puntosPorPulgada / 2540.0));
    total += anchos[columna];
  }
  // Lo que no entra cuando la barra vertical ocupa su lugar lo ceden las dos fechas, que tienen
  // espacio de sobra: sin barra horizontal, y "Gasto total" con su ancho entero.
  const int sobra = total - lvInforme->viewport()->width();
  if (sobra > 0) {
    anchos[kComienzo] -= (sobra + 1) / 2;
    anchos[kFin] -= sobra / 2;
  }
  for (int columna = 0; columna < kColumnas; ++columna) lvInforme->header()->resizeSection(columna, anchos[columna]);
}

void frmInformes::showEvent(QShowEvent* evento) {
  // La lista ya recibió su aparición, sin buscar la fila actual.
  lvInforme->setAutoScroll(true);
  QWidget::showEvent(evento);
}

bool frmInformes::eventFilter(QObject* objeto, QEvent* evento) {
  if (objeto == lvInforme->viewport() && evento->type() == QEvent::Resize) AjustarColumnas();
  return QWidget::eventFilter(objeto, evento);
}
