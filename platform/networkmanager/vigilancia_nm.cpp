// SPDX-License-Identifier: GPL-3.0-or-later
#include "vigilancia_nm.h"

#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include "dbus_nm.h"
#include "diagnostico.h"

using std::chrono::steady_clock;
using namespace nm;

// The signals are subscribed before Releer asks for the current state, so a change that happens
// between the two is still heard. The timers must exist before the service watcher is connected,
// because AlCambiarDuenioDelServicio starts and stops them.
VigilanciaNm::VigilanciaNm(const QDBusConnection& bus, const PlazosNm& plazos, QObject* parent)
    : QObject(parent), bus_(bus), plazos_(plazos) {
  Escuchar();
  vencimientoBusqueda_ = new QTimer(this);
  vencimientoBusqueda_->setSingleShot(true);
  connect(vencimientoBusqueda_, &QTimer::timeout, this, &VigilanciaNm::AlVencerBusqueda);
  vencimientoCierre_ = new QTimer(this);
  vencimientoCierre_->setSingleShot(true);
  connect(vencimientoCierre_, &QTimer::timeout, this, [this] { uuidPorCerrar_.clear(); });
  auto* vigia = new QDBusServiceWatcher(kServicio, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
  connect(vigia, &QDBusServiceWatcher::serviceOwnerChanged, this, &VigilanciaNm::AlCambiarDuenioDelServicio);
  Releer();
}

VigilanciaNm::~VigilanciaNm() {
  // Aquí el bucle de eventos ya terminó: las respuestas las sigue recibiendo el hilo de D-Bus de
  // Qt, y se las mira sin él.
  const auto limite = steady_clock::now() + plazos_.esperaAlTerminar;
  const auto llego = [&limite](const QDBusPendingCallWatcher* pedido) {
    while (!pedido->isFinished() && steady_clock::now() < limite) QThread::msleep(10);
    return pedido->isFinished();
  };
  for (auto it = tardias_.cbegin(); it != tardias_.cend(); ++it) {
    if (!llego(it.key())) {
      qCDebug(lcMarcado, "al terminar, la activación abandonada sigue sin responder: no se la puede cerrar");
      continue;
    }
    const QDBusMessage respuesta = it.key()->reply();
    // Only a reply carrying an object path means that a connection was opened. An error or any
    // other signature leaves nothing to close.
    const auto ruta = TieneFirma(respuesta, "o") ? Ruta(respuesta.arguments().at(0)) : std::nullopt;
    if (!ruta) continue;
    qCDebug(lcMarcado, "al terminar se cierra la activación que respondió tarde: %s", qUtf8Printable(*ruta));
    QDBusMessage llamada = Metodo(kRutaGestor, kInterfazGestor, QStringLiteral("DeactivateConnection"));
    llamada << QVariant::fromValue(QDBusObjectPath(*ruta));
    // The call blocks because no event loop is left to deliver an asynchronous reply. It gets at
    // least 1000 ms even when the deadline has passed, so this destructor can last longer than
    // esperaAlTerminar.
    bus_.call(llamada, QDBus::Block, std::max(1000, PlazoDeLlamada(limite)));
  }
  // These deactivations were already sent by Desactivar, so here they are only waited for, within
  // what remains of the same deadline.
  for (const QDBusPendingCallWatcher* cierre : std::as_const(cierres_)) {
    if (!llego(cierre)) qCDebug(lcLinea, "al terminar, una desactivación sigue sin respuesta");
  }
}

// An empty path subscribes to the signal on every object of the service, which is needed because
// the paths of connections and devices are not known in advance. The slots take the whole
// QDBusMessage, so Qt does not filter by argument types and each handler checks the signature
// itself.
void VigilanciaNm::Escuchar() {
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
  bus_.connect(kServicio, kRutaObjetos, kObjetos, QStringLiteral("InterfacesAdded"), this,
               SLOT(AlAgregarseObjetos(QDBusMessage)));
  bus_.connect(kServicio, kRutaObjetos, kObjetos, QStringLiteral("InterfacesRemoved"), this,
               SLOT(AlQuitarseObjetos(QDBusMessage)));
  // La causa de verdad de un marcado que falla viene en el motivo del dispositivo.
  bus_.connect(kServicio, QString(), kInterfazDispositivo, QStringLiteral("StateChanged"), this,
               SLOT(AlCambiarEstadoDispositivo(QDBusMessage)));
}

// Takes a global state obtained elsewhere and, unlike the signal handlers, does not emit Cambio.
void VigilanciaNm::FijarEstadoGlobal(unsigned estado) {
  servicioPresente_ = true;
  estadoGlobal_ = estado;
}

bool VigilanciaNm::EstaConectado() const {
  // Once a connection has been adopted, only its own state counts: if it is still activating, the
  // answer is false even when the global state says there is a network by another route. During a
  // service restart its last state stands, so the line does not appear cut.
  if (!activa_.isEmpty()) return estadoActiva_ == kActivada;
  return estadoGlobal_ >= kConectadoGlobal;
}

void VigilanciaNm::Colgar() {
  if (activa_.isEmpty()) {
    qCDebug(lcLinea, "colgar: no hay conexión abierta por el programa; no se toca nada");
    return;  // no se marcó nada: lo que ya estaba conectado sigue así
  }
  // The path and uuid are copied and the fields cleared before anything is requested. From then on
  // EsLaNuestra rejects that path, so the signals of the closing line no longer change the state
  // kept here.
  const QString ruta = activa_;
  const QString uuid = uuidActiva_;
  const bool seguia = estadoActiva_ != kDesactivada;
  // Covers both a search still running and one that expired in AlVencerBusqueda.
  const bool incierta = buscando_ || incierta_;
  activa_.clear();
  uuidActiva_.clear();
  estadoActiva_ = 0;
  dispositivosActiva_.clear();
  buscando_ = false;
  incierta_ = false;
  vencimientoBusqueda_->stop();
  // This must be tested before seguia. An expired search leaves the state at kDesactivada, so
  // seguia is false although the line may still be open under another path.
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

// Sends the request and returns without waiting. The watcher stays in cierres_ until it is
// answered, so the destructor can wait for it, and the uuid travels with it because the path may
// stop being valid if the service restarts.
void VigilanciaNm::Desactivar(const QString& ruta, const QString& uuid) {
  QDBusMessage llamada = Metodo(kRutaGestor, kInterfazGestor, QStringLiteral("DeactivateConnection"));
  llamada << QVariant::fromValue(QDBusObjectPath(ruta));
  auto* pedido = new QDBusPendingCallWatcher(bus_.asyncCall(llamada), this);
  cierres_.append(pedido);
  connect(pedido, &QDBusPendingCallWatcher::finished, this, [this, uuid](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    cierres_.removeOne(w);
    // Only an absent or silent service leads to another try. Any other error is just logged.
    const QString error = w->reply().errorName();
    if (!error.isEmpty()) qCDebug(lcLinea, "la desactivación respondió %s", qUtf8Printable(error));
    // Con el servicio caído la línea queda abierta: se cierra apenas vuelva a verse.
    if (ServicioAusente(error) || SinRespuesta(error)) CerrarCuandoAparezca(uuid);
  });
}

void VigilanciaNm::CerrarCuandoAparezca(const QString& uuid) {
  // There is room for one pending uuid, so a later one replaces it. If the service is absent,
  // neither the timer nor the search starts here: AlCambiarDuenioDelServicio does both when it
  // returns.
  uuidPorCerrar_ = uuid;
  // Solo mientras el servicio termina de anunciar lo que tenía: después, una conexión con ese
  // uuid la abrió otro, y no se toca.
  if (servicioPresente_) {
    vencimientoCierre_->start(plazos_.esperaTrasVolver);
    Buscar();
  }
}

// Vuelve a leer el estado del servicio, sin esperar: al arrancar y cada vez que el servicio reaparece.
void VigilanciaNm::Releer() {
  // Each request remembers the number of the reading it belongs to. If it was sent with lectura_
  // at 3 and the service changes owner, lectura_ becomes 4 and the old reply is dropped instead of
  // overwriting the new state.
  const unsigned long long lectura = lectura_;
  auto* estado = new QDBusPendingCallWatcher(
      bus_.asyncCall(LeerPropiedad(kRutaGestor, kInterfazGestor, QStringLiteral("State"))), this);
  connect(estado, &QDBusPendingCallWatcher::finished, this, [this, lectura](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    const QDBusMessage r = w->reply();
    if (lectura != lectura_ || EsError(r)) return;
    const auto valor = Propiedad(r);
    const auto estado = valor ? Natural(*valor) : std::nullopt;
    if (!estado) {
      qCDebug(lcLinea, "el estado global llegó con la firma «%s»", qUtf8Printable(r.signature()));
      return;
    }
    servicioPresente_ = true;
    estadoGlobal_ = *estado;
    qCDebug(lcLinea, "estado global %u", estadoGlobal_);
    emit Cambio();
  });
  Buscar();
}

// Busca entre las conexiones activas la nuestra (por uuid) y la que quedó por cerrar.
void VigilanciaNm::Buscar() {
  // Without a lost connection or one pending closure there is nothing to look for, and the bus is
  // spared the calls.
  if (!buscando_ && uuidPorCerrar_.isEmpty()) return;
  const unsigned long long lectura = lectura_;
  auto* activas = new QDBusPendingCallWatcher(
      bus_.asyncCall(LeerPropiedad(kRutaGestor, kInterfazGestor, QStringLiteral("ActiveConnections"))), this);
  connect(activas, &QDBusPendingCallWatcher::finished, this, [this, lectura](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    const QDBusMessage r = w->reply();
    if (lectura != lectura_ || EsError(r)) return;  // sin respuesta, vale lo último que se supo
    const auto valor = Propiedad(r);
    const auto rutas = valor ? Rutas(*valor) : std::nullopt;
    if (!rutas) {
      qCDebug(lcLinea, "las conexiones activas llegaron con la firma «%s»", qUtf8Printable(r.signature()));
      return;
    }
    // The list gives only paths, and after a restart these say nothing about which connection is
    // which. The properties of each one are requested separately to compare its uuid, and the
    // replies may come in any order.
    for (const QDBusObjectPath& ruta : *rutas) {
      QDBusMessage todas = Metodo(ruta.path(), kPropiedades, QStringLiteral("GetAll"));
      todas << kInterfazActiva;
      auto* pedido = new QDBusPendingCallWatcher(bus_.asyncCall(todas), this);
      connect(pedido, &QDBusPendingCallWatcher::finished, this,
              [this, lectura, ruta = ruta.path()](QDBusPendingCallWatcher* p) {
                p->deleteLater();
                const QDBusMessage propiedades = p->reply();
                if (lectura != lectura_ || EsError(propiedades)) return;
                const auto valores =
                    TieneFirma(propiedades, "a{sv}") ? Diccionario(propiedades.arguments().at(0)) : std::nullopt;
                const auto uuid = valores ? Texto(valores->value(QStringLiteral("Uuid"))) : std::nullopt;
                // An empty uuid has to be discarded: when nothing is pending, uuidPorCerrar_ is
                // empty too, and the comparison below would match and deactivate somebody else's
                // connection.
                if (!uuid || uuid->isEmpty()) return;
                // buscando_ is looked at again because another reply, or a timeout or Colgar, may
                // have ended the search meanwhile. The first match wins.
                if (buscando_ && *uuid == uuidActiva_) {
                  qCDebug(lcLinea, "la conexión reapareció como %s", qUtf8Printable(ruta));
                  // The search must end and the new path be stored before AplicarPropiedades,
                  // since EsLaNuestra answers false while searching and the properties just read
                  // would be ignored.
                  buscando_ = false;
                  vencimientoBusqueda_->stop();
                  activa_ = ruta;
                  dispositivosActiva_.clear();
                  AplicarPropiedades(ruta, kInterfazActiva, *valores);
                }
                if (*uuid == uuidPorCerrar_) {
                  qCDebug(lcLinea, "se cierra la conexión colgada mientras el servicio no estaba: %s",
                          qUtf8Printable(ruta));
                  // Forgotten before asking, so that another reply with the same uuid does not
                  // request a second closure. If the service fails again, Desactivar puts it back.
                  uuidPorCerrar_.clear();
                  vencimientoCierre_->stop();
                  Desactivar(ruta, *uuid);
                }
              });
    }
  });
}

// El servicio volvió y no anunció nuestra conexión: se da por terminada, y el que cuelgue la cerrará
// si aparece después.
void VigilanciaNm::AlVencerBusqueda() {
  if (!buscando_) return;
  qCDebug(lcLinea, "el servicio volvió sin la conexión: se la da por terminada");
  // Both flags change before FijarEstadoActiva, which emits Cambio: whoever hangs up in response
  // must already find incierta_ set, or Colgar would take the line for finished and leave it open.
  buscando_ = false;
  incierta_ = true;
  FijarEstadoActiva(kDesactivada, 0);
}

void VigilanciaNm::AlCambiarDuenioDelServicio(const QString&, const QString&, const QString& nuevo) {
  ++lectura_;  // lo que estaba en camino hablaba con el servicio anterior
  if (nuevo.isEmpty()) {
    // Mientras no está, vale lo último que se supo.
    qCDebug(lcLinea, "NetworkManager dejó el bus; vale lo último que se supo");
    // Only the timers stop, so the time without the service does not use up the waiting period.
    // buscando_ and uuidPorCerrar_ are kept for when it returns.
    servicioPresente_ = false;
    vencimientoBusqueda_->stop();
    vencimientoCierre_->stop();
    return;
  }
  qCDebug(lcLinea, "NetworkManager volvió al bus");
  servicioPresente_ = true;
  // A connection that had already finished is not searched for, because FijarEstadoActiva would
  // not let it live again.
  if (!activa_.isEmpty() && estadoActiva_ != kDesactivada) {
    buscando_ = true;
    vencimientoBusqueda_->start(plazos_.esperaTrasVolver);
  }
  if (!uuidPorCerrar_.isEmpty()) vencimientoCierre_->start(plazos_.esperaTrasVolver);
  // Goes last: its Buscar does nothing unless buscando_ or uuidPorCerrar_ is set, and its requests
  // must carry the reading number increased above.
  Releer();
}

// Cada señal se mira antes de leerla: un servicio que manda otros tipos no cambia nada.
void VigilanciaNm::AlCambiarEstadoGlobal(const QDBusMessage& mensaje) {
  if (!TieneFirma(mensaje, "u")) return;
  estadoGlobal_ = mensaje.arguments().at(0).toUInt();
  qCDebug(lcLinea, "estado global %u", estadoGlobal_);
  emit Cambio();
}

void VigilanciaNm::AlCambiarPropiedades(const QDBusMessage& mensaje) {
  // The arguments are the interface, its changed properties and the names of the invalidated ones;
  // the last list is not used.
  if (!TieneFirma(mensaje, "sa{sv}as")) return;
  const QVariantList argumentos = mensaje.arguments();
  const auto propiedades = Diccionario(argumentos.at(1));
  if (propiedades) AplicarPropiedades(mensaje.path(), argumentos.at(0).toString(), *propiedades);
}

// Las versiones anteriores de NetworkManager anuncian los cambios en su propia interfaz.
void VigilanciaNm::AlCambiarPropiedadesAntiguas(const QDBusMessage& mensaje) {
  if (!TieneFirma(mensaje, "a{sv}")) return;
  const auto propiedades = Diccionario(mensaje.arguments().at(0));
  // This older signal does not carry the interface as an argument, so it is taken from the message
  // itself. From here both forms follow the same path.
  if (propiedades) AplicarPropiedades(mensaje.path(), mensaje.interface(), *propiedades);
}

void VigilanciaNm::AplicarPropiedades(const QString& ruta, const QString& interfaz, const QVariantMap& propiedades) {
  if (ruta == kRutaGestor && interfaz == kInterfazGestor) {
    const auto estado = Natural(propiedades.value(QStringLiteral("State")));
    if (estado) {
      estadoGlobal_ = *estado;
      emit Cambio();
    }
    const auto activas = Rutas(propiedades.value(QStringLiteral("ActiveConnections")));
    if (activas) {
      // During a search, activa_ still holds the path from before the restart, so its absence from
      // the list proves nothing. Each new list triggers another search instead, since the service
      // may announce its connections a few at a time.
      if (buscando_ || !uuidPorCerrar_.isEmpty()) {
        Buscar();  // el servicio que volvió sigue anunciando lo que tenía
      } else if (!activa_.isEmpty() && !activas->contains(QDBusObjectPath(activa_))) {
        // For example, with activa_ ending in 7 and a list holding only 5 and 8, the line is over
        // even if its own final signal never came.
        qCDebug(lcLinea, "la conexión ya no figura entre las activas");
        FijarEstadoActiva(kDesactivada, 0);
      }
    }
  } else if (interfaz == kInterfazActiva) {
    const auto estado = Natural(propiedades.value(QStringLiteral("State")));
    const auto dispositivos = Rutas(propiedades.value(QStringLiteral("Devices")));
    if (EsLaNuestra(ruta)) {
      // Devices go before the state, so whoever hears the Cambio of the new state already finds
      // the device list up to date.
      if (dispositivos) {
        QStringList lista;
        for (const QDBusObjectPath& d : *dispositivos) lista << d.path();
        FijarDispositivos(lista);
      }
      // The properties bring no reason; the 0 makes FijarEstadoActiva keep the one it had.
      if (estado) FijarEstadoActiva(*estado, 0);
    } else if (estado && activa_.isEmpty()) {
      emit EstadoDeOtraActiva(ruta, *estado, 0);  // puede ser la del marcado, que aún no se sabe cuál es
    }
  }
}

// The same change can also arrive as a property, but only this signal brings the reason. Before a
// connection is adopted it is passed on with its path, so the dial can recognise its own later.
void VigilanciaNm::AlCambiarEstadoActiva(const QDBusMessage& mensaje) {
  if (!TieneFirma(mensaje, "uu")) return;
  const unsigned estado = mensaje.arguments().at(0).toUInt();
  const unsigned motivo = mensaje.arguments().at(1).toUInt();
  if (EsLaNuestra(mensaje.path())) {
    FijarEstadoActiva(estado, motivo);
  } else if (activa_.isEmpty()) {
    emit EstadoDeOtraActiva(mensaje.path(), estado, motivo);
  }
}

// NetworkManager anuncia así cada conexión activa nueva, con todas sus propiedades, antes de
// cualquier otra señal suya y antes de responder a ActivateConnection.
void VigilanciaNm::AlAgregarseObjetos(const QDBusMessage& mensaje) {
  if (!TieneFirma(mensaje, "oa{sa{sv}}")) return;
  // New connections matter only until the one being dialled is known.
  if (!activa_.isEmpty()) return;
  const auto ruta = Ruta(mensaje.arguments().at(0));
  const auto interfaces = Ajustes(mensaje.arguments().at(1));
  if (!ruta || !interfaces || !interfaces->contains(kInterfazActiva)) return;
  emit ActivaCreada(*ruta, interfaces->value(kInterfazActiva));
}

void VigilanciaNm::AlQuitarseObjetos(const QDBusMessage& mensaje) {
  if (!TieneFirma(mensaje, "oas")) return;
  const auto ruta = Ruta(mensaje.arguments().at(0));
  const auto interfaces = Textos(mensaje.arguments().at(1));
  if (!ruta || !interfaces || !EsLaNuestra(*ruta)) return;
  // An object can lose one interface and keep others; only the loss of the active connection
  // interface ends the line.
  if (interfaces->contains(kInterfazActiva)) {
    qCDebug(lcLinea, "el servicio quitó la conexión");
    FijarEstadoActiva(kDesactivada, 0);
  }
}

void VigilanciaNm::AlCambiarEstadoDispositivo(const QDBusMessage& mensaje) {
  if (!TieneFirma(mensaje, "uuu")) return;
  const unsigned nuevo = mensaje.arguments().at(0).toUInt();
  const unsigned anterior = mensaje.arguments().at(1).toUInt();
  const unsigned motivo = mensaje.arguments().at(2).toUInt();
  const QString& ruta = mensaje.path();
  // The filter affects only the log. The signal below goes out for every device, because during a
  // dial the list of those in use may still be unknown.
  if (dispositivosActiva_.contains(ruta)) {
    const QString texto = MotivoDelDispositivo(motivo);
    qCDebug(lcLinea, "el dispositivo %s pasó del estado %u al %u, motivo %u%s%s", qUtf8Printable(ruta), anterior, nuevo,
            motivo, texto.isEmpty() ? "" : ": ", qUtf8Printable(texto));
  }
  emit CambioDeDispositivo(ruta, nuevo, anterior, motivo);
}

// Mientras se la busca tras un reinicio del servicio, su ruta vieja puede ser ya la de otra conexión.
bool VigilanciaNm::EsLaNuestra(const QString& ruta) const {
  // While searching this is false for every path. As activa_ is not empty then, those signals are
  // not announced as another connection's either: only Buscar can recover the line.
  return !buscando_ && !activa_.isEmpty() && ruta == activa_;
}

void VigilanciaNm::FijarDispositivos(const QStringList& dispositivos) {
  // Al terminar, NetworkManager vacía la lista: los de antes siguen siendo los que importan.
  if (dispositivos.isEmpty() || dispositivos == dispositivosActiva_) return;
  qCDebug(lcLinea, "la conexión usa %s", qUtf8Printable(dispositivos.join(QStringLiteral(", "))));
  dispositivosActiva_ = dispositivos;
  emit Cambio();
}

// Every route by which the line changes state ends here: signals, properties, removal of the
// object and expired search. A repeated kDesactivada does get through, so a reason that arrives
// after the end is still stored.
void VigilanciaNm::FijarEstadoActiva(unsigned estado, unsigned motivo) {
  // Una conexión que ya terminó no revive: NetworkManager abre otra, con otra ruta.
  if (estadoActiva_ == kDesactivada && estado != kDesactivada) return;
  // Decides only what is logged; Cambio is emitted even when the state is the same.
  if (estado != estadoActiva_ || motivo != 0) {
    if (motivo != 0) {
      qCDebug(lcLinea, "la conexión pasó al estado %u, motivo %u: %s", estado, motivo,
              qUtf8Printable(MotivoDelCorte(motivo)));
    } else {
      qCDebug(lcLinea, "la conexión pasó al estado %u", estado);
    }
  }
  estadoActiva_ = estado;
  // Zero means that no reason came, not that there was none. If the line ends with reason 3 and
  // then the properties repeat the end with 0, the 3 remains.
  if (motivo != 0) motivoActiva_ = motivo;
  emit Cambio();
}

// Called once the path of the dialled connection is known. It does not emit Cambio: the real state
// comes later, from LeerActiva or from the signals, which EsLaNuestra accepts from now on.
void VigilanciaNm::Adoptar(const QString& ruta, const QString& uuid) {
  qCDebug(lcMarcado, "la conexión activa del marcado es %s", qUtf8Printable(ruta));
  activa_ = ruta;
  uuidActiva_ = uuid;
  // The end of an earlier connection must be erased, because FijarEstadoActiva would reject any
  // later state while it remained kDesactivada.
  estadoActiva_ = 0;
  motivoActiva_ = 0;
  dispositivosActiva_.clear();
  buscando_ = false;
  incierta_ = false;
}

// Recovers what the connection did before it was adopted, when its signals were not yet taken as
// ours. It needs activa_ already set.
void VigilanciaNm::LeerActiva(steady_clock::time_point limite) {
  QDBusMessage todas = Metodo(activa_, kPropiedades, QStringLiteral("GetAll"));
  todas << kInterfazActiva;
  auto* lectura = new QDBusPendingCallWatcher(bus_.asyncCall(todas, PlazoDeLlamada(limite)), this);
  connect(lectura, &QDBusPendingCallWatcher::finished, this, [this, ruta = activa_](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    // If the line was hung up or another adopted while waiting, this reply describes a connection
    // that no longer matters.
    if (ruta != activa_) return;
    const QDBusMessage r = w->reply();
    // An absent or silent service says nothing about the connection, so its state is left as it
    // was. Any other error is taken as its end.
    if (EsError(r)) {
      // Ya no existe: terminó antes de poder leerla.
      if (!ServicioAusente(r.errorName()) && !SinRespuesta(r.errorName())) FijarEstadoActiva(kDesactivada, 0);
      return;
    }
    const auto valores = TieneFirma(r, "a{sv}") ? Diccionario(r.arguments().at(0)) : std::nullopt;
    if (!valores) {
      qCDebug(lcMarcado, "la conexión activa respondió con la firma «%s»: se sigue por sus señales",
              qUtf8Printable(r.signature()));
      return;
    }
    AplicarPropiedades(ruta, kInterfazActiva, *valores);
  });
}

// Takes charge of an activation that the dial stopped waiting for, so a line that opens late does
// not stay open. It is kept in tardias_ so the destructor can deal with it if the reply does not
// come before then, and the watcher is deleted here once answered.
void VigilanciaNm::CerrarAlResponder(QDBusPendingCallWatcher* pedido, const QString& uuid) {
  tardias_.insert(pedido, uuid);
  connect(pedido, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    // Removed from tardias_ as soon as it is answered, so the destructor does not close it a
    // second time.
    const QString uuid = tardias_.take(w);
    const QDBusMessage respuesta = w->reply();
    const auto ruta = TieneFirma(respuesta, "o") ? Ruta(respuesta.arguments().at(0)) : std::nullopt;
    if (!ruta) return;
    qCDebug(lcMarcado, "la activación respondió tarde: se la cierra");
    // The uuid goes along so that, if the service fails during this closure too, the line can be
    // found again by CerrarCuandoAparezca.
    Desactivar(*ruta, uuid);
  });
}
