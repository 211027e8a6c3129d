// SPDX-License-Identifier: GPL-3.0-or-later
// La línea mientras se mide: todo lo que se sabe del servicio llega por sus señales, así un pulso
// nunca espera al bus; si el servicio se reinicia, la conexión se vuelve a buscar por su uuid.
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QTimer>

#include "dbus_nm.h"
#include "diagnostico.h"
#include "marcado_nm.h"

using namespace nm;

void MarcadoNetworkManager::Escuchar() {
  bus_.connect(kServicio, kRutaGestor, kInterfazGestor, QStringLiteral("StateChanged"), this,
               SLOT(AlCambiarEstadoGlobal(QDBusMessage)));
  bus_.connect(kServicio, QString(), kPropiedades, QStringLiteral("PropertiesChanged"), this,
               SLOT(AlCambiarPropiedades(QDBusMessage)));
  bus_.connect(kServicio, kRutaGestor, kInterfazGestor, QStringLiteral("PropertiesChanged"), this,
               SLOT(AlCambiarPropiedadesAntiguas(QDBusMessage)));
  bus_.connect(kServicio, QString(), kInterfazActiva, QStringLiteral("PropertiesChanged"), this,
               SLOT(AlCambiarPropiedadesAntiguas(QDBusMessage)));
  bus_.connect(kServicio, QString(), kInterfazActiva, QStringLiteral("StateChanged"), this,
               SLOT(AlCambiarEstadoActiva(QDBusMessage)));
  bus_.connect(kServicio, kRutaObjetos, kObjetos, QStringLiteral("InterfacesRemoved"), this,
               SLOT(AlQuitarseObjetos(QDBusMessage)));
}

bool MarcadoNetworkManager::EstaConectado() {
  if (!activa_.isEmpty()) return estadoActiva_ == kActivada;
  return estadoGlobal_ >= kConectadoGlobal;
}

void MarcadoNetworkManager::Colgar() {
  if (activa_.isEmpty()) {
    qCDebug(lcLinea, "colgar: no hay conexión abierta por el programa; no se toca nada");
    return;  // no se marcó nada: lo que ya estaba conectado sigue así
  }
  const QString ruta = activa_;
  const QString uuid = uuidActiva_;
  const bool seguia = estadoActiva_ != kDesactivada;
  const bool incierta = buscando_ || incierta_;
  activa_.clear();
  uuidActiva_.clear();
  estadoActiva_ = 0;
  buscando_ = false;
  incierta_ = false;
  vencimientoBusqueda_->stop();
  if (incierta) {
    qCDebug(lcLinea, "colgar: la conexión se perdió de vista; se cerrará si reaparece");
    CerrarCuandoAparezca(uuid);  // la línea puede seguir abierta con otra ruta
  } else if (seguia) {
    qCDebug(lcLinea, "colgar: se desactiva %s", qUtf8Printable(ruta));
    Desactivar(ruta, uuid);
  } else {
    qCDebug(lcLinea, "colgar: la conexión ya había terminado");
  }
}

void MarcadoNetworkManager::Desactivar(const QString& ruta, const QString& uuid) {
  QDBusMessage llamada = Metodo(kRutaGestor, kInterfazGestor, QStringLiteral("DeactivateConnection"));
  llamada << QVariant::fromValue(QDBusObjectPath(ruta));
  auto* pedido = new QDBusPendingCallWatcher(bus_.asyncCall(llamada), this);
  connect(pedido, &QDBusPendingCallWatcher::finished, this, [this, uuid](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    const QString error = w->reply().errorName();
    if (!error.isEmpty()) qCDebug(lcLinea, "la desactivación respondió %s", qUtf8Printable(error));
    // Con el servicio caído la línea queda abierta: se cierra apenas vuelva a verse.
    if (ServicioAusente(error) || SinRespuesta(error)) CerrarCuandoAparezca(uuid);
  });
}

void MarcadoNetworkManager::CerrarCuandoAparezca(const QString& uuid) {
  uuidPorCerrar_ = uuid;
  // Solo mientras el servicio termina de anunciar lo que tenía: después, una conexión con ese
  // uuid la abrió otro, y no se toca.
  if (servicioPresente_) {
    vencimientoCierre_->start(esperaTrasVolver_);
    Buscar();
  }
}

// Vuelve a leer el estado del servicio, sin esperar: al arrancar y cada vez que el servicio reaparece.
void MarcadoNetworkManager::Releer() {
  const unsigned long long lectura = lectura_;
  auto* estado = new QDBusPendingCallWatcher(
      bus_.asyncCall(LeerPropiedad(kRutaGestor, kInterfazGestor, QStringLiteral("State"))), this);
  connect(estado, &QDBusPendingCallWatcher::finished, this, [this, lectura](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    const QDBusMessage r = w->reply();
    if (lectura != lectura_ || EsError(r)) return;
    servicioPresente_ = true;
    estadoGlobal_ = Desenvolver(r.arguments().value(0)).toUInt();
    qCDebug(lcLinea, "estado global %u", estadoGlobal_);
    Despertar();
  });
  Buscar();
}

// Busca entre las conexiones activas la nuestra (por uuid) y la que quedó por cerrar.
void MarcadoNetworkManager::Buscar() {
  if (!buscando_ && uuidPorCerrar_.isEmpty()) return;
  const unsigned long long lectura = lectura_;
  auto* activas = new QDBusPendingCallWatcher(
      bus_.asyncCall(LeerPropiedad(kRutaGestor, kInterfazGestor, QStringLiteral("ActiveConnections"))), this);
  connect(activas, &QDBusPendingCallWatcher::finished, this, [this, lectura](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    const QDBusMessage r = w->reply();
    if (lectura != lectura_ || EsError(r)) return;  // sin respuesta, vale lo último que se supo
    for (const QDBusObjectPath& ruta : qdbus_cast<QList<QDBusObjectPath>>(Desenvolver(r.arguments().value(0)))) {
      QDBusMessage todas = Metodo(ruta.path(), kPropiedades, QStringLiteral("GetAll"));
      todas << kInterfazActiva;
      auto* pedido = new QDBusPendingCallWatcher(bus_.asyncCall(todas), this);
      connect(pedido, &QDBusPendingCallWatcher::finished, this,
              [this, lectura, ruta = ruta.path()](QDBusPendingCallWatcher* p) {
                p->deleteLater();
                const QDBusMessage propiedades = p->reply();
                if (lectura != lectura_ || EsError(propiedades)) return;
                const auto valores = qdbus_cast<QVariantMap>(propiedades.arguments().value(0));
                const QString uuid = valores.value(QStringLiteral("Uuid")).toString();
                if (uuid.isEmpty()) return;
                if (buscando_ && uuid == uuidActiva_) {
                  qCDebug(lcLinea, "la conexión reapareció como %s", qUtf8Printable(ruta));
                  buscando_ = false;
                  vencimientoBusqueda_->stop();
                  activa_ = ruta;
                  FijarEstadoActiva(valores.value(QStringLiteral("State")).toUInt(), 0);
                }
                if (uuid == uuidPorCerrar_) {
                  qCDebug(lcLinea, "se cierra la conexión colgada mientras el servicio no estaba: %s",
                          qUtf8Printable(ruta));
                  uuidPorCerrar_.clear();
                  vencimientoCierre_->stop();
                  Desactivar(ruta, uuid);
                }
              });
    }
  });
}

// El servicio volvió y no anunció nuestra conexión: se da por terminada, y el que cuelgue la cerrará
// si aparece después.
void MarcadoNetworkManager::AlVencerBusqueda() {
  if (!buscando_) return;
  qCDebug(lcLinea, "el servicio volvió sin la conexión: se la da por terminada");
  buscando_ = false;
  incierta_ = true;
  FijarEstadoActiva(kDesactivada, 0);
}

void MarcadoNetworkManager::AlCambiarDuenioDelServicio(const QString&, const QString&, const QString& nuevo) {
  ++lectura_;  // lo que estaba en camino hablaba con el servicio anterior
  if (nuevo.isEmpty()) {
    // Mientras no está, vale lo último que se supo.
    qCDebug(lcLinea, "NetworkManager dejó el bus; vale lo último que se supo");
    servicioPresente_ = false;
    vencimientoBusqueda_->stop();
    vencimientoCierre_->stop();
    return;
  }
  qCDebug(lcLinea, "NetworkManager volvió al bus");
  servicioPresente_ = true;
  if (!activa_.isEmpty() && estadoActiva_ != kDesactivada) {
    buscando_ = true;
    vencimientoBusqueda_->start(esperaTrasVolver_);
  }
  if (!uuidPorCerrar_.isEmpty()) vencimientoCierre_->start(esperaTrasVolver_);
  Releer();
}

void MarcadoNetworkManager::AlCambiarEstadoGlobal(const QDBusMessage& mensaje) {
  if (mensaje.arguments().isEmpty()) return;
  estadoGlobal_ = mensaje.arguments().at(0).toUInt();
  qCDebug(lcLinea, "estado global %u", estadoGlobal_);
  Despertar();
}

void MarcadoNetworkManager::AlCambiarPropiedades(const QDBusMessage& mensaje) {
  const QVariantList argumentos = mensaje.arguments();
  if (argumentos.size() < 2) return;
  AplicarPropiedades(mensaje.path(), argumentos.at(0).toString(), qdbus_cast<QVariantMap>(argumentos.at(1)));
}

// Las versiones anteriores de NetworkManager anuncian los cambios en su propia interfaz.
void MarcadoNetworkManager::AlCambiarPropiedadesAntiguas(const QDBusMessage& mensaje) {
  if (mensaje.arguments().isEmpty()) return;
  AplicarPropiedades(mensaje.path(), mensaje.interface(), qdbus_cast<QVariantMap>(mensaje.arguments().at(0)));
}

void MarcadoNetworkManager::AplicarPropiedades(const QString& ruta, const QString& interfaz,
                                               const QVariantMap& propiedades) {
  if (ruta == kRutaGestor && interfaz == kInterfazGestor) {
    const auto estado = propiedades.find(QStringLiteral("State"));
    if (estado != propiedades.end()) {
      estadoGlobal_ = Desenvolver(*estado).toUInt();
      Despertar();
    }
    const auto activas = propiedades.find(QStringLiteral("ActiveConnections"));
    if (activas != propiedades.end()) {
      const auto rutas = qdbus_cast<QList<QDBusObjectPath>>(Desenvolver(*activas));
      if (buscando_ || !uuidPorCerrar_.isEmpty()) {
        Buscar();  // el servicio que volvió sigue anunciando lo que tenía
      } else if (!activa_.isEmpty() && !rutas.contains(QDBusObjectPath(activa_))) {
        qCDebug(lcLinea, "la conexión ya no figura entre las activas");
        FijarEstadoActiva(kDesactivada, 0);
      }
    }
  } else if (EsLaNuestra(ruta) && interfaz == kInterfazActiva) {
    const auto estado = propiedades.find(QStringLiteral("State"));
    if (estado != propiedades.end()) FijarEstadoActiva(Desenvolver(*estado).toUInt(), 0);
  }
}

void MarcadoNetworkManager::AlCambiarEstadoActiva(const QDBusMessage& mensaje) {
  const QVariantList argumentos = mensaje.arguments();
  if (!EsLaNuestra(mensaje.path()) || argumentos.isEmpty()) return;
  FijarEstadoActiva(argumentos.at(0).toUInt(), argumentos.value(1).toUInt());
}

void MarcadoNetworkManager::AlQuitarseObjetos(const QDBusMessage& mensaje) {
  const QVariantList argumentos = mensaje.arguments();
  if (argumentos.size() < 2 || !EsLaNuestra(argumentos.at(0).value<QDBusObjectPath>().path())) return;
  if (qdbus_cast<QStringList>(argumentos.at(1)).contains(kInterfazActiva)) {
    qCDebug(lcLinea, "el servicio quitó la conexión");
    FijarEstadoActiva(kDesactivada, 0);
  }
}

// Mientras se la busca tras un reinicio del servicio, su ruta vieja puede ser ya la de otra conexión.
bool MarcadoNetworkManager::EsLaNuestra(const QString& ruta) const {
  return !buscando_ && !activa_.isEmpty() && ruta == activa_;
}

void MarcadoNetworkManager::FijarEstadoActiva(unsigned estado, unsigned motivo) {
  // Una conexión que ya terminó no revive: NetworkManager abre otra, con otra ruta.
  if (estadoActiva_ == kDesactivada && estado != kDesactivada) return;
  if (estado != estadoActiva_ || motivo != 0) {
    if (motivo != 0) {
      qCDebug(lcLinea, "la conexión pasó al estado %u, motivo %u: %s", estado, motivo,
              qUtf8Printable(MotivoDelCorte(motivo)));
    } else {
      qCDebug(lcLinea, "la conexión pasó al estado %u", estado);
    }
  }
  estadoActiva_ = estado;
  if (motivo != 0) motivoActiva_ = motivo;
  Despertar();
}
