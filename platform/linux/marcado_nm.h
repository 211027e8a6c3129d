// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>

#include "puertos.h"

class QDBusMessage;
class QEventLoop;
class QTimer;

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

 private slots:
  void AlCambiarEstadoGlobal(const QDBusMessage& mensaje);
  void AlCambiarPropiedades(const QDBusMessage& mensaje);
  void AlCambiarPropiedadesAntiguas(const QDBusMessage& mensaje);
  void AlCambiarEstadoActiva(const QDBusMessage& mensaje);
  void AlQuitarseObjetos(const QDBusMessage& mensaje);
  void AlCambiarDuenioDelServicio(const QString& servicio, const QString& anterior, const QString& nuevo);

 private:
  friend struct PruebaMarcadoNetworkManager;  // las pruebas acortan los plazos
  struct Eleccion;

  void AplicarPropiedades(const QString& ruta, const QString& interfaz, const QVariantMap& propiedades);
  bool EsLaNuestra(const QString& ruta) const;
  void FijarEstadoActiva(unsigned estado, unsigned motivo);
  void Despertar();
  bool Esperar(const std::function<bool()>& listo, std::chrono::steady_clock::time_point limite, bool conEntrada);
  QDBusMessage Llamar(const QDBusMessage& llamada, std::chrono::steady_clock::time_point limite);
  bool ElegirConexion(Eleccion& eleccion, std::chrono::steady_clock::time_point limite, QString& aviso);
  void Desactivar(const QString& ruta, const QString& uuid);
  void CerrarCuandoAparezca(const QString& uuid);
  void Releer();
  void Buscar();
  void AlVencerBusqueda();
  void Avisar(const QString& texto);

  QDBusConnection bus_;
  QPointer<QWidget> ventana_;
  unsigned estadoGlobal_ = 0;
  // La conexión activa que abrió este adaptador: solo esa se vigila y se cierra.
  QString activa_;
  QString uuidActiva_;
  unsigned estadoActiva_ = 0;
  unsigned motivoActiva_ = 0;
  // Tras reaparecer el servicio, la conexión se busca por su uuid: la ruta puede ser otra.
  bool buscando_ = false;
  // Se perdió de vista sin saber si terminó: al colgar hay que cerrarla si reaparece.
  bool incierta_ = false;
  // Un corte que el servicio no pudo hacer (no estaba): se hace cuando la conexión aparezca.
  QString uuidPorCerrar_;
  bool servicioPresente_ = false;
  bool marcando_ = false;
  QEventLoop* espera_ = nullptr;
  unsigned long long lectura_ = 0;
  QTimer* vencimientoBusqueda_ = nullptr;
  QTimer* vencimientoCierre_ = nullptr;
  std::chrono::milliseconds plazo_ = std::chrono::minutes(2);
  // Lo que se espera a que el servicio que volvió vuelva a anunciar sus conexiones activas.
  std::chrono::milliseconds esperaTrasVolver_ = std::chrono::seconds(10);
};
