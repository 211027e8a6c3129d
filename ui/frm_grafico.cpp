// SPDX-License-Identifier: GPL-3.0-or-later
#include "frm_grafico.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "aparecer.h"
#include "apariencia.h"
#include "puertos.h"
#include "resumen.h"

namespace {

QString Texto(const std::string& texto) { return QString::fromStdString(texto); }

// El azul marino de la ventana principal conectada.
const QColor kColorBarra = ColorBgr(0x800000);

// Lo que se dibuja: los centavos exactos o, si no cupieron en 64 bits, la misma suma en double.
double Centavos(const CifraGasto& cifra) {
  return cifra.cabeEn64 ? static_cast<double>(cifra.centavos) : cifra.aproximada;
}

double Pesos(const CifraGasto& cifra) { return Centavos(cifra) / 100; }

QString TextoConexiones(std::size_t conexiones) {
  if (conexiones == 0) return QStringLiteral("sin conexiones");
  if (conexiones == 1) return QStringLiteral("1 conexión");
  return QStringLiteral("%1 conexiones").arg(conexiones);
}

// Un paso redondo del eje, en centavos: 1, 2 o 5 por una potencia de diez.
struct PasoDelEje {
  std::int64_t factor = 1;
  int potencia = 0;
  double Centavos() const { return static_cast<double>(factor) * std::pow(10.0, potencia); }
};

// El paso que da unas cuatro marcas a lo alto del eje.
PasoDelEje ElegirPaso(double alto) {
  const double aproximado = std::max(alto / 4, 1.0);
  const int potencia = static_cast<int>(std::floor(std::log10(aproximado)));
  for (const std::int64_t factor : {1, 2, 5}) {
    const PasoDelEje paso{factor, potencia};
    if (paso.Centavos() >= aproximado) return paso;
  }
  return {1, potencia + 1};
}

// Pasado un billón de pesos (10^14 centavos) una marca entera no entra junto a las barras.
constexpr int kPotenciaDeLasMarcasCortas = 14;

// El exponente en cifras voladas: «³⁸».
QString Volado(int exponente) {
  static const char16_t kCifras[] = u"⁰¹²³⁴⁵⁶⁷⁸⁹";
  QString texto;
  for (const char c : std::to_string(exponente)) {
    texto += c == '-' ? QChar(u'⁻') : QChar(kCifras[c - '0']);
  }
  return texto;
}

// "$ " y la marca que está `veces` pasos desde el cero, sin repetirse (el eje no admite dos iguales):
// escrita como las cifras del informe, o en un eje de importes enormes como potencia de diez
// («$ 2 × 10³⁸»), exacta igual. Las cifras enteras están en la tabla.
QString TextoMarca(std::int64_t veces, const PasoDelEje& paso, bool corta, const Regional& regional) {
  const std::int64_t multiplo = veces * paso.factor;
  if (corta && multiplo != 0) {
    std::int64_t cifras = multiplo;
    int exponente = paso.potencia - 2;  // en pesos
    while (cifras % 10 == 0) {
      cifras /= 10;
      ++exponente;
    }
    double mantisa = static_cast<double>(cifras);
    while (std::fabs(mantisa) >= 10) {
      mantisa /= 10;
      ++exponente;
    }
    return Texto("$ " + regional.TextoNumero(mantisa)) + QStringLiteral(" × 10") + Volado(exponente);
  }
  std::string cifras = std::to_string(multiplo < 0 ? -multiplo : multiplo);
  if (multiplo != 0) cifras.append(static_cast<std::size_t>(paso.potencia), '0');
  return Texto("$ " + regional.TextoCentavosEnCifras(cifras, multiplo < 0));
}

// El eje de los importes, con marcas escritas como las cifras del informe; desde el cero, o desde
// lo más negativo si un registro editado a mano trae importes negativos. Toda barra queda dentro.
QCategoryAxis* EjeDeImportes(const std::vector<BarraGasto>& barras, const Regional& regional) {
  double menor = 0;
  double mayor = 0;
  for (const BarraGasto& barra : barras) {
    menor = std::min(menor, Centavos(barra.cifra));
    mayor = std::max(mayor, Centavos(barra.cifra));
  }
  if (mayor - menor < 1) mayor = menor + 100;  // sin gastos: hasta $ 1,00
  const PasoDelEje paso = ElegirPaso(mayor - menor);
  const double centavos = paso.Centavos();
  auto desde = static_cast<std::int64_t>(std::floor(menor / centavos));
  auto hasta = static_cast<std::int64_t>(std::ceil(mayor / centavos));
  // Con importes enormes la división redondea: que ni la barra más alta ni la más baja se salgan.
  while (static_cast<double>(desde) * centavos > menor) --desde;
  while (static_cast<double>(hasta) * centavos < mayor) ++hasta;
  const bool cortas =
      std::max(std::fabs(static_cast<double>(desde)), std::fabs(static_cast<double>(hasta))) * centavos >
      std::pow(10.0, kPotenciaDeLasMarcasCortas);
  auto* eje = new QCategoryAxis;
  eje->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  eje->setStartValue(static_cast<double>(desde) * centavos / 100);
  for (std::int64_t veces = desde; veces <= hasta; ++veces) {
    eje->append(TextoMarca(veces, paso, cortas, regional), static_cast<double>(veces) * centavos / 100);
  }
  eje->setRange(static_cast<double>(desde) * centavos / 100, static_cast<double>(hasta) * centavos / 100);
  return eje;
}

QTableWidget* CrearTabla(QWidget* padre, const char* nombre, const QString& periodo, const QString& titulo) {
  auto* tabla = new QTableWidget(0, 3, padre);
  tabla->setObjectName(QLatin1String(nombre));
  tabla->setAccessibleName(titulo);
  tabla->setHorizontalHeaderLabels({periodo, QStringLiteral("Gasto"), QStringLiteral("Conexiones")});
  tabla->verticalHeader()->hide();
  tabla->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tabla->setSelectionBehavior(QAbstractItemView::SelectRows);
  tabla->setTabKeyNavigation(false);
  tabla->setWordWrap(false);
  tabla->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  tabla->verticalHeader()->setDefaultSectionSize(tabla->fontMetrics().height() + 6);
  tabla->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  tabla->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  tabla->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  return tabla;
}

QChartView* CrearVista(QWidget* padre, const char* nombre, const QString& titulo) {
  auto* vista = new QChartView(padre);
  vista->setObjectName(QLatin1String(nombre));
  vista->setAccessibleName(titulo);
  vista->setAccessibleDescription(QStringLiteral("Las mismas cifras están en la pestaña \"Tabla\"."));
  vista->setRenderHint(QPainter::Antialiasing);
  vista->chart()->setTitle(titulo);
  vista->chart()->legend()->hide();
  return vista;
}

}  // namespace

frmGrafico::frmGrafico(Puertos& puertos, std::string rutaRegistro, QWidget* parent)
    : QWidget(parent, Qt::Window), puertos_(puertos), rutaRegistro_(std::move(rutaRegistro)) {
  setObjectName(QStringLiteral("frmGrafico"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Cronotasa: Gráfico de gastos"));
  setFont(FuenteSansSerif(8));
  resize(600, 420);
  setMinimumSize(480, 320);

  pestanas_ = new QTabWidget(this);
  pestanas_->setObjectName(QStringLiteral("pestanas"));
  graficoMeses_ = CrearVista(pestanas_, "graficoMeses", QStringLiteral("Gastos por mes"));
  graficoDias_ = CrearVista(pestanas_, "graficoDias", QStringLiteral("Gastos por día"));
  pestanas_->addTab(graficoMeses_, QStringLiteral("Gastos por mes"));
  pestanas_->addTab(graficoDias_, QStringLiteral("Gastos por día"));

  auto* tablas = new QWidget(pestanas_);
  tablas->setObjectName(QStringLiteral("tablas"));
  tablaMeses_ = CrearTabla(tablas, "tablaMeses", QStringLiteral("Mes"), QStringLiteral("Gastos por mes"));
  tablaDias_ = CrearTabla(tablas, "tablaDias", QStringLiteral("Día"), QStringLiteral("Gastos por día"));
  auto* columnas = new QHBoxLayout(tablas);
  for (auto [tabla, titulo] : {std::pair{tablaMeses_, QStringLiteral("Gastos por mes")},
                               std::pair{tablaDias_, QStringLiteral("Gastos por día")}}) {
    auto* columna = new QVBoxLayout;
    auto* etiqueta = new QLabel(titulo, tablas);
    etiqueta->setBuddy(tabla);
    columna->addWidget(etiqueta);
    columna->addWidget(tabla);
    columnas->addLayout(columna, tabla == tablaMeses_ ? 4 : 5);
  }
  pestanas_->addTab(tablas, QStringLiteral("Tabla"));

  auto* cerrar = new QPushButton(QStringLiteral("Cerrar"), this);
  cerrar->setObjectName(QStringLiteral("cmdCerrar"));
  connect(cerrar, &QPushButton::clicked, this, &QWidget::close);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, cerrar, &QPushButton::click);

  auto* abajo = new QHBoxLayout;
  abajo->addStretch();
  abajo->addWidget(cerrar);
  auto* todo = new QVBoxLayout(this);
  todo->addWidget(pestanas_);
  todo->addLayout(abajo);
}

void frmGrafico::Abrir() {
  Cargar();
  CentrarEnSuPantalla(*this);
  AparecerConAviso(*this, puertos_.dialogos, AvisoDeLectura(lectura_, hayFilas_, "el gráfico"));
}

void frmGrafico::Cargar() {
  lectura_ = LeerRegistros(puertos_.disco, rutaRegistro_);
  hayFilas_ = !lectura_.registros.empty();
  grafico_ = GraficarGastos(lectura_.registros, puertos_.reloj.Ahora());
  lectura_.registros = {};
  Llenar(graficoMeses_, tablaMeses_, grafico_.meses, true);
  Llenar(graficoDias_, tablaDias_, grafico_.dias, false);
}

void frmGrafico::Llenar(QChartView* vista, QTableWidget* tabla, const std::vector<BarraGasto>& barras, bool porMes) {
  const Regional& regional = puertos_.regional;
  auto* serie = new QBarSeries;
  auto* valores = new QBarSet(vista->chart()->title());
  valores->setColor(kColorBarra);
  valores->setBorderColor(kColorBarra);
  auto* categorias = new QBarCategoryAxis;
  QStringList detalles;
  tabla->setRowCount(static_cast<int>(barras.size()));
  for (std::size_t i = 0; i < barras.size(); ++i) {
    const BarraGasto& barra = barras[i];
    const std::chrono::year_month_day fecha{barra.desde};
    const QString corto =
        Texto(porMes ? regional.TextoMes(fecha.year() / fecha.month(), true) : regional.TextoDia(barra.desde, true));
    const QString largo =
        Texto(porMes ? regional.TextoMes(fecha.year() / fecha.month(), false) : regional.TextoDia(barra.desde, false));
    const QString importe = Texto(TextoCifra(barra.cifra, regional));
    // Un período sin gasto queda en su lugar, en cero.
    valores->append(Pesos(barra.cifra));
    categorias->append(corto);
    detalles.append(largo + u'\n' + importe + QStringLiteral(", ") + TextoConexiones(barra.conexiones));

    const auto fila = static_cast<int>(i);
    tabla->setItem(fila, 0, new QTableWidgetItem(largo));
    auto* gasto = new QTableWidgetItem(importe);
    gasto->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tabla->setItem(fila, 1, gasto);
    auto* conexiones = new QTableWidgetItem(QString::number(barra.conexiones));
    conexiones->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tabla->setItem(fila, 2, conexiones);
  }
  serie->append(valores);
  serie->setBarWidth(0.8);
  QChart* grafico = vista->chart();
  grafico->addSeries(serie);
  // Los nombres no entran derechos bajo barras tan angostas; los de los treinta días, con letra más
  // chica: si no, Qt esconde los de las puntas.
  categorias->setLabelsAngle(-90);
  categorias->setTruncateLabels(false);
  if (!porMes) {
    QFont letra = categorias->labelsFont();
    letra.setPointSizeF(6);
    categorias->setLabelsFont(letra);
  }
  grafico->addAxis(categorias, Qt::AlignBottom);
  QCategoryAxis* importes = EjeDeImportes(barras, regional);
  grafico->addAxis(importes, Qt::AlignLeft);
  serie->attachAxis(categorias);
  serie->attachAxis(importes);
  // Sobre una barra, su importe exacto y sus conexiones.
  connect(valores, &QBarSet::hovered, vista, [vista, detalles](bool encima, int indice) {
    if (encima && indice >= 0 && indice < detalles.size()) {
      QToolTip::showText(QCursor::pos(), detalles[indice], vista);
    } else {
      QToolTip::hideText();
    }
  });
  // Lo más reciente a la vista en la tabla, abajo, como en el informe.
  tabla->scrollToBottom();
}
