// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QToolTip>
#include <QWidget>

#include "icono.h"

namespace {

// El menú no tiene motivo propio entre los de QSystemTrayIcon; se le da uno que no choque.
constexpr int kMotivoMenu = 100;

// El del programa, que ya se decodificó para las ventanas: decodificar las cuatro imágenes otra vez
// era lo más caro de construir la ventana principal.
QIcon IconoYaCargado() {
  const QIcon delPrograma = QGuiApplication::windowIcon();
  return delPrograma.isNull() ? IconoDelPrograma() : delPrograma;
}

}  // namespace

Tray::Tray(QObject* parent)
    : QObject(parent),
      icono_(new QSystemTrayIcon(IconoYaCargado(), this)),
      menu_(new QMenu),
      disponible_(QSystemTrayIcon::isSystemTrayAvailable()) {
  icono_->setObjectName(QStringLiteral("icono"));
  icono_->setToolTip(QStringLiteral("Cronotasa (Desconectado)"));
  menu_->setObjectName(QStringLiteral("menu"));
  // Algunos escritorios no muestran un ícono sin menú.
  connect(menu_->addAction(QStringLiteral("Mostrar")), &QAction::triggered, this,
          [this] { emit Restaurar(kMotivoMenu); });
  icono_->setContextMenu(menu_);
  connect(icono_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason motivo) {
    if (motivo == QSystemTrayIcon::Trigger || motivo == QSystemTrayIcon::DoubleClick) emit Restaurar(motivo);
  });

  // En X11 la plataforma avisa cuando aparece o desaparece la bandeja del sistema. Esa interfaz no es
  // pública: se la busca por su nombre, y si no está se revisa en los momentos en que importa.
  if (auto* nativa = reinterpret_cast<QObject*>(QGuiApplication::platformNativeInterface())) {
    if (nativa->metaObject()->indexOfSignal("systemTrayWindowChanged(QScreen*)") >= 0) {
      connect(nativa, SIGNAL(systemTrayWindowChanged(QScreen*)), this, SLOT(Revisar()));
    }
  }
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
  if (texto != anterior && QToolTip::isVisible() && QToolTip::text() == anterior) {
    QWidget* bajoElPuntero = QApplication::widgetAt(QCursor::pos());
    if (bajoElPuntero && bajoElPuntero->toolTip() == texto) QToolTip::showText(QCursor::pos(), texto, bajoElPuntero);
  }
  // Mientras se mide una conexión esto ocurre cada segundo: si la bandeja desapareció, la ventana
  // debe volver para que se pueda cortar.
  Revisar();
}

QString Tray::Tooltip() const { return icono_->toolTip(); }

void Tray::Revisar() {
  const bool disponible = QSystemTrayIcon::isSystemTrayAvailable();
  if (disponible == disponible_) return;
  disponible_ = disponible;
  emit AreaDeNotificacionCambiada(disponible);
}
