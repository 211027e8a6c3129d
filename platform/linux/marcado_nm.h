#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "puertos.h"

// NetworkManager, el servicio de conexión de los escritorios Linux, en el lugar del marcador de Windows.
class MarcadoNetworkManager final : public QObject, public ServicioMarcado {
  Q_OBJECT

 public:
  explicit MarcadoNetworkManager(const QDBusConnection& bus, QObject* parent = nullptr);
  ~MarcadoNetworkManager() override;

  // La ventana sobre la que se muestran el progreso del marcado y sus avisos.
  void FijarVentana(QWidget* ventana);

  bool Marcar() override;
  bool EstaConectado() override;
  void Colgar() override;
};
