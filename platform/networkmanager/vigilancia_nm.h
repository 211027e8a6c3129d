// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>

#include "plazos_nm.h"

class QDBusMessage;
class QDBusPendingCallWatcher;
class QTimer;

// La línea mientras se mide: todo lo que se sabe del servicio llega por sus señales, así un pulso
// nunca espera al bus; si el servicio se reinicia, la conexión se vuelve a buscar por su uuid.
// Solo vigila y cierra la conexión activa que el marcado le hizo adoptar.
class VigilanciaNm final : public QObject {
  Q_OBJECT

 public:
  VigilanciaNm(const QDBusConnection& bus, const PlazosNm& plazos, QObject* parent = nullptr);
  // Antes de irse espera, hasta PlazosNm::esperaAlTerminar, lo que quedó en camino: los cierres
  // pedidos y la respuesta de una activación abandonada, para cerrar también lo que active.
  ~VigilanciaNm() override;

  unsigned EstadoGlobal() const { return estadoGlobal_; }
  // Lo leyó quien marca: el servicio está.
  void FijarEstadoGlobal(unsigned estado);
  bool EstaConectado() const;
  // La conexión activa adoptada; vacía si no hay ninguna.
  const QString& Activa() const { return activa_; }
  unsigned EstadoActiva() const { return estadoActiva_; }
  unsigned MotivoActiva() const { return motivoActiva_; }
  const QStringList& DispositivosActiva() const { return dispositivosActiva_; }
  // Se la está buscando tras un reinicio del servicio.
  bool Buscando() const { return buscando_; }

  // La conexión activa que resultó del marcado.
  void Adoptar(const QString& ruta, const QString& uuid);
  void FijarEstadoActiva(unsigned estado, unsigned motivo);
  void AplicarPropiedades(const QString& ruta, const QString& interfaz, const QVariantMap& propiedades);
  // Su estado y sus dispositivos, sin esperar, cuando NetworkManager no la anunció al crearla.
  void LeerActiva(std::chrono::steady_clock::time_point limite);
  // Cierra la adoptada, si la hay; lo que ya estaba conectado sigue así.
  void Colgar();
  // Lo que active `pedido`, una activación abandonada, se cierra cuando responda.
  void CerrarAlResponder(QDBusPendingCallWatcher* pedido, const QString& uuid);

 signals:
  // Algo cambió que una espera puede estar esperando.
  void Cambio();
  // Mientras no hay conexión adoptada: el estado (y el motivo, si no es 0) de otra conexión activa.
  void EstadoDeOtraActiva(const QString& ruta, unsigned estado, unsigned motivo);
  // Mientras no hay conexión adoptada: NetworkManager anunció una conexión activa nueva.
  void ActivaCreada(const QString& ruta, const QVariantMap& propiedades);
  void CambioDeDispositivo(const QString& ruta, unsigned nuevo, unsigned anterior, unsigned motivo);

 private slots:
  void AlCambiarEstadoGlobal(const QDBusMessage& mensaje);
  void AlCambiarPropiedades(const QDBusMessage& mensaje);
  void AlCambiarPropiedadesAntiguas(const QDBusMessage& mensaje);
  void AlCambiarEstadoActiva(const QDBusMessage& mensaje);
  void AlCambiarEstadoDispositivo(const QDBusMessage& mensaje);
  void AlAgregarseObjetos(const QDBusMessage& mensaje);
  void AlQuitarseObjetos(const QDBusMessage& mensaje);
  void AlCambiarDuenioDelServicio(const QString& servicio, const QString& anterior, const QString& nuevo);

 private:
  void Escuchar();
  bool EsLaNuestra(const QString& ruta) const;
  void FijarDispositivos(const QStringList& dispositivos);
  void Desactivar(const QString& ruta, const QString& uuid);
  void CerrarCuandoAparezca(const QString& uuid);
  void Releer();
  void Buscar();
  void AlVencerBusqueda();

  QDBusConnection bus_;
  PlazosNm plazos_;
  unsigned estadoGlobal_ = 0;
  QString activa_;
  QString uuidActiva_;
  unsigned estadoActiva_ = 0;
  unsigned motivoActiva_ = 0;
  QStringList dispositivosActiva_;
  // Tras reaparecer el servicio, la conexión se busca por su uuid: la ruta puede ser otra.
  bool buscando_ = false;
  // Se perdió de vista sin saber si terminó: al colgar hay que cerrarla si reaparece.
  bool incierta_ = false;
  // Un corte que el servicio no pudo hacer (no estaba): se hace cuando la conexión aparezca.
  QString uuidPorCerrar_;
  bool servicioPresente_ = false;
  unsigned long long lectura_ = 0;
  QTimer* vencimientoBusqueda_ = nullptr;
  QTimer* vencimientoCierre_ = nullptr;
  // Lo que sigue en camino, para esperarlo al terminar: las desactivaciones pedidas y las
  // activaciones abandonadas que aún no respondieron (con el uuid de su conexión).
  QList<QDBusPendingCallWatcher*> cierres_;
  QHash<QDBusPendingCallWatcher*, QString> tardias_;
};
