// SPDX-License-Identifier: GPL-3.0-or-later
#include "informe_arbol.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

#include <cmath>
#include <utility>

#include "apariencia.h"
#include "puertos.h"
#include "registro.h"
#include "resumen.h"

namespace {

// Builds a fixed-size report window and fills it from the session log. The constructor only lays
// out the list, the total fields and the close button; Abrir then reads the log, creates one tree
// item per record with its texts already formatted, sums the spending and shows the window. Rows
// are appended to whatever the list holds, so Abrir expects a fresh window. Disk, clock and
// regional formatting come through the ports object, held by reference, which must outlive the
// window.
QString Texto(const std::string& texto) { return QString::fromStdString(texto); }

constexpr int kAnchos[] = {3651, 3651, 1296, 1773};

}  // namespace

frmInformesArbol::frmInformesArbol(Puertos& puertos, std::string rutaRegistro, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      puertos_(puertos),
      rutaRegistro_(std::move(rutaRegistro)) {
  // Closing destroys the window, so it must be created with new and no pointer to it used
  // afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Cronotasa: Informes"));
  setFixedSize(Px(6300), Px(6435));
  setFont(FuenteSansSerif(8));

  lvInforme = new QTreeWidget(this);
  lvInforme->setObjectName(QStringLiteral("lvInforme"));
  lvInforme->setGeometry(RectTwips(120, 120, 6015, 4335));
  lvInforme->setRootIsDecorated(false);
  lvInforme->setUniformRowHeights(true);
  lvInforme->setAllColumnsShowFocus(true);
  lvInforme->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvInforme->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvInforme->setHeaderLabels(
      {QStringLiteral("Comienzo"), QStringLiteral("Fin"), QStringLiteral("Minutos"), QStringLiteral("Gasto total")});
  // Otherwise the last column would stretch to fill the list and ignore the width set in Abrir.
  lvInforme->header()->setStretchLastSection(false);

  const auto derecha = Qt::AlignRight | Qt::AlignTop;
  // Label and field get this window as parent, which deletes them; only the field is returned, for
  // Abrir to fill.
  auto fila = [this, derecha](const char* nombre, const QString& texto, int arriba) {
    auto* l = new QLabel(texto, this);
    l->setAlignment(derecha);
    l->setGeometry(RectTwips(240, arriba, 1095, 255));
    auto* t = new QLineEdit(this);
    t->setObjectName(QLatin1String(nombre));
    t->setGeometry(RectTwips(1440, arriba, 1215, 285));
    t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return t;
  };
  txtGastoDiario = fila("txtGastoDiario", QStringLiteral("Gasto de hoy:"), 4680);
  txtGastoSemanal = fila("txtGastoSemanal", QStringLiteral("Gasto semanal:"), 5040);
  txtGastoMensual = fila("txtGastoMensual", QStringLiteral("Gasto mensual:"), 5400);
  txtGastoTotal = fila("txtGastoTotal", QStringLiteral("Gasto total:"), 5760);
  auto* cmdCerrar = new QPushButton(QStringLiteral("Cerrar"), this);
  cmdCerrar->setGeometry(RectTwips(4560, 5880, 1575, 375));
  connect(cmdCerrar, &QPushButton::clicked, this, &QWidget::close);
}

void frmInformesArbol::Abrir() {
  if (const QScreen* pantalla = QGuiApplication::primaryScreen()) {
    const QRect area = pantalla->geometry();
    // On a 1920-pixel-wide screen at x = 0, a 420-pixel window lands at 960 - 210 = 750.
    move(area.x() + area.width() / 2 - width() / 2, area.y() + area.height() / 2 - height() / 2);
  }
  const LecturaRegistros lectura = LeerRegistros(puertos_.disco, rutaRegistro_);
  const Regional& regional = puertos_.regional;
  // Como se haría con un ListView: un elemento por fila con sus textos, todos juntos a la lista.
  QList<QTreeWidgetItem*> elementos;
  elementos.reserve(static_cast<qsizetype>(lectura.registros.size()));
  for (const RegistroSesion& r : lectura.registros) {
    elementos.append(new QTreeWidgetItem(QStringList{
        Texto(regional.TextoFechaHora(r.Comienzo)), Texto(regional.TextoFechaHora(r.Fin)),
        Texto(regional.TextoNumero(r.Minutos)), QStringLiteral("$ ") + Texto(regional.TextoImporte(r.Gasto))}));
  }
  // The items have no parent until here, where the tree takes ownership of them; one call inserts
  // the whole batch.
  lvInforme->addTopLevelItems(elementos);
  const double puntosPorPulgada = lvInforme->logicalDpiX();
  for (int columna = 0; columna < 4; ++columna) {
    // Widths are in hundredths of a millimetre, 2540 to the inch: at 96 dpi, 3651 gives 137.99,
    // rounded to 138.
    lvInforme->header()->resizeSection(columna,
                                       static_cast<int>(std::lround(kAnchos[columna] * puntosPorPulgada / 2540.0)));
  }
  // The clock is read once, so all the totals are measured from the same moment.
  const ResumenGasto resumen = ResumirGastos(lectura.registros, puertos_.reloj.Ahora());
  txtGastoDiario->setText(Texto(TextoCifra(resumen.curGastoDiario, regional)));
  txtGastoSemanal->setText(Texto(TextoCifra(resumen.curGastoSemanal, regional)));
  txtGastoMensual->setText(Texto(TextoCifra(resumen.curGastoMensual, regional)));
  txtGastoTotal->setText(Texto(TextoCifra(resumen.curGastoTotal, regional)));
  // Shown only after filling, so the first paint already has rows and totals.
  show();
  raise();
  activateWindow();
}
