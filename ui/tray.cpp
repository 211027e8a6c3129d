// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QToolTip>
#include <QWidget>

#include "bandeja_qt.h"
#include "icono.h"

namespace {

// El menú y el mensaje no tienen motivo propio entre los de QSystemTrayIcon; se les da uno que no choque.
constexpr int kMotivoMenu = 100;
constexpr int kMotivoMensaje = 101;

// Lo que tarda en irse el mensaje si nadie lo toca.
constexpr int kDuracionMensajeMs = 15000;

struct DatosOrden {
  Tray::Orden orden;
  const char* nombre;
  const char* texto;
  bool enLaVentana;  // también en el menú del clic derecho de la ventana, que no tiene etiqueta para ella
};

// El orden de los dos menús.
constexpr DatosOrden kOrdenes[] = {
    {Tray::Orden::Conectar, "Conectar", "Conectar", false},
    {Tray::Orden::Cortar, "Cortar", "Cortar", false},
    {Tray::Orden::Informe, "Informe", "Informe", false},
    {Tray::Orden::Grafico, "Grafico", "Gráfico de gastos…", true},
    {Tray::Orden::CambiarPrecios, "CambiarPrecios", "Cambiar precios…", true},
    {Tray::Orden::Horario, "Horario", "Horario de hora baja…", true},
    {Tray::Orden::Limite, "Limite", "Límite de gasto…", true},
    {Tray::Orden::Cerrar, "Cerrar", "Cerrar", false},
};

// El botón que cierra el mensaje no tiene texto, solo una cruz.
const char* const kCierreDelMensaje = "Cerrar el aviso";

}  // namespace

QString Tray::TextoOrden(Orden orden) {
  for (const DatosOrden& datos : kOrdenes) {
    if (datos.orden == orden) return QString::fromUtf8(datos.texto);
  }
  return {};
}

QString Tray::NombreOrden(Orden orden) {
  for (const DatosOrden& datos : kOrdenes) {
    if (datos.orden == orden) return QLatin1String(datos.nombre);
  }
  return {};
}

QList<Tray::Orden> Tray::Ordenes() {
  QList<Orden> ordenes;
  for (const DatosOrden& datos : kOrdenes) ordenes.append(datos.orden);
  return ordenes;
}

QList<Tray::Orden> Tray::OrdenesDeLaVentana() {
  QList<Orden> ordenes;
  for (const DatosOrden& datos : kOrdenes) {
    if (datos.enLaVentana) ordenes.append(datos.orden);
  }
  return ordenes;
}

Tray::Tray(QObject* parent)
    : QObject(parent),
      icono_(new QSystemTrayIcon(this)),
      menu_(new QMenu),
      conectadoIcono_(IconoDeLaBandeja(true)),
      desconectadoIcono_(IconoDeLaBandeja(false)),
      disponible_(QSystemTrayIcon::isSystemTrayAvailable()) {
  icono_->setObjectName(QStringLiteral("icono"));
  icono_->setIcon(desconectadoIcono_);
  icono_->setToolTip(QStringLiteral("Cronotasa (Desconectado)"));
  menu_->setObjectName(QStringLiteral("menu"));
  QAction* mostrar = menu_->addAction(QStringLiteral("Mostrar"));
  mostrar->setObjectName(QStringLiteral("Mostrar"));
  connect(mostrar, &QAction::triggered, this, [this] { emit Restaurar(kMotivoMenu); });
  for (const DatosOrden& datos : kOrdenes) {
    // Separadas como en la ventana: la conexión, el informe, el gráfico y los precios, el cierre.
    if (datos.orden == Orden::Conectar || datos.orden == Orden::Informe || datos.orden == Orden::Cerrar) {
      menu_->addSeparator();
    }
    QAction* accion = menu_->addAction(TextoOrden(datos.orden));
    accion->setObjectName(QLatin1String(datos.nombre));
    const Orden orden = datos.orden;
    connect(accion, &QAction::triggered, this, [this, orden] { emit Pedido(orden); });
  }
  connect(menu_, &QMenu::aboutToShow, this, &Tray::MenuPorAbrir);
  icono_->setContextMenu(menu_);
  connect(icono_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason motivo) {
    if (motivo == QSystemTrayIcon::Trigger || motivo == QSystemTrayIcon::DoubleClick) emit Restaurar(motivo);
  });
  connect(icono_, &QSystemTrayIcon::messageClicked, this, [this] { emit Restaurar(kMotivoMensaje); });

  // Donde la plataforma avisa que la bandeja aparece o desaparece, no hace falta mirar en cada pulso.
  auto* aviso = new AvisoDeBandeja(this);
  connect(aviso, &AvisoDeBandeja::Cambiada, this, &Tray::Revisar);
  avisaLaPlataforma_ = aviso->Avisa();
}

Tray::~Tray() {
  icono_->hide();
  delete menu_;
}

void Tray::Iniciar() { icono_->show(); }

void Tray::FijarTooltip(const QString& texto) {
  const QString anterior = icono_->toolTip();
  icono_->setToolTip(texto);
  // Donde el ícono es un widget propio (X11 sin StatusNotifier), Qt no cambia un tooltip que ya está
  // a la vista: quien mira el ícono vería el tiempo y el gasto detenidos mientras el medidor avanza.
  const bool seVeia = (QToolTip::isVisible() && QToolTip::text() == anterior) || tooltipInterrumpido_;
  tooltipInterrumpido_ = false;
  if (texto != anterior && seVeia) {
    QWidget* bajoElPuntero = QApplication::widgetAt(QCursor::pos());
    if (bajoElPuntero && bajoElPuntero->toolTip() == texto) QToolTip::showText(QCursor::pos(), texto, bajoElPuntero);
  }
  // Mientras se mide una conexión esto ocurre cada segundo: si la bandeja desapareció, la ventana
  // debe volver para que se pueda cortar. Donde la plataforma avisa, no hace falta mirar en cada pulso.
  if (!avisaLaPlataforma_) Revisar();
}

QString Tray::Tooltip() const { return icono_->toolTip(); }

void Tray::RecordarTooltip() { tooltipInterrumpido_ = QToolTip::isVisible() && QToolTip::text() == icono_->toolTip(); }

void Tray::MostrarConexion(bool conectado) {
  if (conectado == conectado_) return;
  conectado_ = conectado;
  icono_->setIcon(conectado ? conectadoIcono_ : desconectadoIcono_);
}

QAction* Tray::Accion(Orden orden) const {
  for (const DatosOrden& datos : kOrdenes) {
    if (datos.orden == orden) return menu_->findChild<QAction*>(QLatin1String(datos.nombre));
  }
  return nullptr;
}

void Tray::HabilitarOrden(Orden orden, bool habilitada) {
  if (QAction* accion = Accion(orden)) accion->setEnabled(habilitada);
}

void Tray::FijarCifras(const QStringList& lineas) {
  qDeleteAll(cifras_);
  cifras_.clear();
  // El separador aparece con las primeras cifras: hasta que el menú se abre, "Mostrar" va primero.
  if (!finDeCifras_ && !lineas.isEmpty()) finDeCifras_ = menu_->insertSeparator(menu_->actions().value(0));
  for (const QString& linea : lineas) {
    auto* cifra = new QAction(linea, menu_);
    cifra->setEnabled(false);
    menu_->insertAction(finDeCifras_, cifra);
    cifras_.append(cifra);
  }
  if (finDeCifras_) finDeCifras_->setVisible(!cifras_.isEmpty());
}

void Tray::Avisar(const QString& titulo, const QString& texto) {
  icono_->showMessage(titulo, texto, desconectadoIcono_, kDuracionMensajeMs);
  NombrarCierreDelMensaje(QString::fromUtf8(kCierreDelMensaje));
}

void Tray::Revisar() {
  const bool disponible = QSystemTrayIcon::isSystemTrayAvailable();
  if (disponible == disponible_) return;
  disponible_ = disponible;
  emit AreaDeNotificacionCambiada(disponible);
}
