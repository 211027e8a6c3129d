// SPDX-License-Identifier: GPL-3.0-or-later
#include "frm_grafico.h"

#include <QCategoryAxis>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "aparecer.h"
#include "apariencia.h"
#include "puertos.h"
#include "resumen.h"
#include "vista_barras.h"

namespace {

QString Texto(const std::string& texto) { return QString::fromStdString(texto); }

// Lo que se dibuja: los centavos exactos o, si no cupieron en 64 bits, la misma suma en double.
double Centavos(const CifraGasto& cifra) {
  return cifra.cabeEn64 ? static_cast<double>(cifra.centavos) : cifra.aproximada;
}

double Pesos(const CifraGasto& cifra) { return Centavos(cifra) / 100; }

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
  graficoMeses_ = new VistaDeBarras(QStringLiteral("Gastos por mes"), pestanas_);
  graficoMeses_->setObjectName(QStringLiteral("graficoMeses"));
  graficoDias_ = new VistaDeBarras(QStringLiteral("Gastos por día"), pestanas_);
  graficoDias_->setObjectName(QStringLiteral("graficoDias"));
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
  // Antes de la primera conexión, un renglón que lo dice, en lugar de un aviso.
  renglon_ = new QLabel(this);
  renglon_->setObjectName(QStringLiteral("lblRenglon"));
  renglon_->setWordWrap(true);
  renglon_->hide();
  auto* todo = new QVBoxLayout(this);
  todo->addWidget(renglon_);
  todo->addWidget(pestanas_);
  todo->addLayout(abajo);
}

void frmGrafico::Abrir() {
  Cargar();
  CentrarEnSuPantalla(*this);
  AparecerConAviso(*this, puertos_.dialogos, AvisoDelGrafico(lectura_, hayFilas_));
}

void frmGrafico::Cargar() {
  lectura_ = LeerRegistros(puertos_.disco, rutaRegistro_);
  hayFilas_ = !lectura_.registros.empty();
  grafico_ = GraficarGastos(lectura_.registros, puertos_.reloj.Ahora());
  lectura_.registros = {};
  Llenar(graficoMeses_, tablaMeses_, grafico_.meses, true);
  Llenar(graficoDias_, tablaDias_, grafico_.dias, false);
  const std::string renglon = RenglonDelGrafico(lectura_, hayFilas_, grafico_);
  renglon_->setText(Texto(renglon));
  renglon_->setVisible(!renglon.empty());
}

void frmGrafico::Llenar(VistaDeBarras* vista, QTableWidget* tabla, const std::vector<BarraGasto>& barras, bool porMes) {
  const Regional& regional = puertos_.regional;
  const std::vector<EtiquetaBarra> etiquetas = EtiquetarBarras(barras, porMes, regional);
  std::vector<BarraVisible> visibles;
  visibles.reserve(barras.size());
  tabla->setRowCount(static_cast<int>(barras.size()));
  for (std::size_t i = 0; i < barras.size(); ++i) {
    const BarraGasto& barra = barras[i];
    const DetalleBarra detalle = DetallarBarra(barra, porMes, regional);
    // Un período sin gasto queda en su lugar, en cero.
    visibles.push_back({Pesos(barra.cifra), Texto(detalle.periodo), Texto(detalle.gasto), Texto(etiquetas[i].arriba),
                        Texto(etiquetas[i].abajo)});

    const auto fila = static_cast<int>(i);
    tabla->setItem(fila, 0, new QTableWidgetItem(Texto(detalle.periodo)));
    auto* gasto = new QTableWidgetItem(Texto(TextoCifra(barra.cifra, regional)));
    gasto->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tabla->setItem(fila, 1, gasto);
    auto* conexiones = new QTableWidgetItem(QString::number(barra.conexiones));
    conexiones->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tabla->setItem(fila, 2, conexiones);
  }
  vista->Mostrar(std::move(visibles), EjeDeImportes(barras, regional),
                 Texto(DescribirGrafico(barras, porMes, regional)) +
                     QStringLiteral(" Las mismas cifras están en la pestaña \"Tabla\"."));
  // Lo más reciente a la vista en la tabla, abajo, como en el informe.
  tabla->scrollToBottom();
}
