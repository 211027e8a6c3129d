// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

#include "puertos.h"

class Progreso;
class QDBusMessage;
class QDBusPendingCallWatcher;
class QEventLoop;
class QTimer;

// Lo que MarcadoNetworkManager sabe del marcado en curso desde antes de pedir la activación:
// NetworkManager puede crear la conexión activa, y hasta terminarla, antes de responder cuál es.
struct IntentoDeMarcadoNm {
  QString conexion;  // la ruta de los ajustes que se marcan
  QString uuid;
  bool pedido = false;
  // Último estado y motivo de cada conexión activa cuya ruta aún no se sabe si es la nuestra.
  QHash<QString, std::pair<unsigned, unsigned>> estados;
  // El motivo con que cada dispositivo dejó de funcionar durante el marcado: la causa de verdad
  // de un marcado que falla (la conexión activa solo dice que «el dispositivo se desconectó»).
  QHash<QString, unsigned> motivosDispositivo;
};

// NetworkManager, el servicio de conexión de los escritorios Linux, en el lugar del marcador de
// Windows. Habla solo con el bus: el progreso del marcado y sus avisos van por los puertos dados.
//   marcado_nm.cpp     marcar: activar la conexión elegida y esperar a que quede activa
//   eleccion_nm.cpp    qué conexión de acceso telefónico se marca
//   vigilancia_nm.cpp  la línea mientras se mide: señales del servicio, reinicios, colgar
class MarcadoNetworkManager final : public QObject, public ServicioMarcado {
  Q_OBJECT

 public:
  // En el bus del sistema, el de siempre (DBUS_SYSTEM_BUS_ADDRESS lo cambia, como a todo programa).
  MarcadoNetworkManager(Dialogos& dialogos, Progreso& progreso);
  MarcadoNetworkManager(Dialogos& dialogos, Progreso& progreso, const QDBusConnection& bus, QObject* parent = nullptr);
  // Antes de irse espera, unos segundos como mucho, lo que quedó en camino: los cierres pedidos y
  // la respuesta de una activación abandonada, para cerrar también lo que active.
  ~MarcadoNetworkManager() override;

  bool Marcar() override;
  bool EstaConectado() override;
  void Colgar() override;
  void CancelarMarcado() override;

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
  friend struct PruebaMarcadoNetworkManager;  // las pruebas acortan los plazos
  // La conexión guardada que se va a marcar.
  struct Eleccion {
    QString ruta;
    QString nombre;
    QString uuid;
    QString tipo;
  };

  // marcado_nm.cpp
  void Despertar();
  bool Esperar(const std::function<bool()>& listo, std::chrono::steady_clock::time_point limite, bool conEntrada);
  QDBusMessage Llamar(const QDBusMessage& llamada, std::chrono::steady_clock::time_point limite);
  void Avisar(const QString& texto);
  void Adoptar(const QString& ruta, const QString& uuid);
  void LeerActiva(std::chrono::steady_clock::time_point limite);
  void CerrarAlResponder(QDBusPendingCallWatcher* pedido, const QString& uuid);
  QString MotivoDelFallo() const;
  // eleccion_nm.cpp
  bool ElegirConexion(Eleccion& eleccion, std::chrono::steady_clock::time_point limite, QString& aviso);
  // vigilancia_nm.cpp
  void Escuchar();
  void AplicarPropiedades(const QString& ruta, const QString& interfaz, const QVariantMap& propiedades);
  bool EsLaNuestra(const QString& ruta) const;
  void FijarEstadoActiva(unsigned estado, unsigned motivo);
  void FijarDispositivos(const QStringList& dispositivos);
  void Desactivar(const QString& ruta, const QString& uuid);
  void CerrarCuandoAparezca(const QString& uuid);
  void Releer();
  void Buscar();
  void AlVencerBusqueda();

  Dialogos& dialogos_;
  Progreso& progreso_;
  QDBusConnection bus_;
  unsigned estadoGlobal_ = 0;
  // La conexión activa que abrió este adaptador: solo esa se vigila y se cierra.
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
  bool marcando_ = false;
  std::optional<IntentoDeMarcadoNm> intento_;
  // El usuario canceló, o el programa está terminando: el marcado en curso se abandona.
  bool cancelado_ = false;
  // La aplicación salió de su bucle de eventos: ningún bucle anidado vuelve a esperar (volvería
  // enseguida, una y otra vez).
  bool saliendo_ = false;
  QEventLoop* espera_ = nullptr;
  unsigned long long lectura_ = 0;
  QTimer* vencimientoBusqueda_ = nullptr;
  QTimer* vencimientoCierre_ = nullptr;
  // Lo que sigue en camino, para esperarlo al terminar: las desactivaciones pedidas y las
  // activaciones abandonadas que aún no respondieron (con el uuid de su conexión).
  QList<QDBusPendingCallWatcher*> cierres_;
  QHash<QDBusPendingCallWatcher*, QString> tardias_;
  std::chrono::milliseconds plazo_ = std::chrono::minutes(2);
  // Lo que se espera a que el servicio que volvió vuelva a anunciar sus conexiones activas.
  std::chrono::milliseconds esperaTrasVolver_ = std::chrono::seconds(10);
  // Lo más que espera el adaptador, al destruirse, lo que quedó en camino.
  std::chrono::milliseconds esperaAlTerminar_ = std::chrono::seconds(5);
};
