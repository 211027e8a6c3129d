// SPDX-License-Identifier: GPL-3.0-or-later
#include "marcado_nm.h"

#include <QAbstractButton>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

using std::chrono::steady_clock;

namespace {

const QString kServicio = QStringLiteral("org.freedesktop.NetworkManager");
const QString kRutaGestor = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kRutaAjustes = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
const QString kRutaObjetos = QStringLiteral("/org/freedesktop");
const QString kInterfazGestor = QStringLiteral("org.freedesktop.NetworkManager");
const QString kInterfazAjustes = QStringLiteral("org.freedesktop.NetworkManager.Settings");
const QString kInterfazConexion = QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
const QString kInterfazActiva = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString kPropiedades = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kObjetos = QStringLiteral("org.freedesktop.DBus.ObjectManager");

constexpr unsigned kConectadoGlobal = 70;  // NM_STATE_CONNECTED_GLOBAL
constexpr unsigned kActivando = 1;         // NM_ACTIVE_CONNECTION_STATE_*
constexpr unsigned kActivada = 2;
constexpr unsigned kDesactivada = 4;

// Las conexiones que se marcan y se pagan por tiempo, como las de acceso telefónico de Windows.
bool EsDeMarcado(const QString& tipo) {
  // The match is exact, so a type such as "ethernet" or "wifi", or the empty string of a
  // connection without a type, counts as not dialled.
  return tipo == u"gsm" || tipo == u"cdma" || tipo == u"pppoe" || tipo == u"adsl" || tipo == u"bluetooth";
}

QDBusMessage Metodo(const QString& ruta, const QString& interfaz, const QString& nombre) {
  return QDBusMessage::createMethodCall(kServicio, ruta, interfaz, nombre);
}

// Builds the call without sending it. The standard Get answers with the value wrapped in a
// variant, which is why the callers pass the reply through Desenvolver before converting it.
QDBusMessage LeerPropiedad(const QString& ruta, const QString& interfaz, const QString& nombre) {
  QDBusMessage llamada = Metodo(ruta, kPropiedades, QStringLiteral("Get"));
  llamada << interfaz << nombre;
  return llamada;
}

// Values that are not wrapped come back untouched, so it can be applied both to Get replies and to
// entries of a property map.
QVariant Desenvolver(const QVariant& valor) {
  if (valor.canConvert<QDBusVariant>()) return valor.value<QDBusVariant>().variant();
  return valor;
}

// Anything but a method reply counts as a failure, so an invalid message is treated like an error
// reply.
bool EsError(const QDBusMessage& respuesta) { return respuesta.type() != QDBusMessage::ReplyMessage; }

// El servicio no está en el bus (nunca arrancó o se fue).
bool ServicioAusente(const QString& error) {
  return error == u"org.freedesktop.DBus.Error.ServiceUnknown" ||
         error == u"org.freedesktop.DBus.Error.NameHasNoOwner" || error == u"org.freedesktop.DBus.Error.Disconnected" ||
         error == u"org.freedesktop.DBus.Error.NoServer";
}

// Kept apart from ServicioAusente because a call without an answer has an unknown outcome: the
// service may still have carried it out.
bool SinRespuesta(const QString& error) {
  return error == u"org.freedesktop.DBus.Error.NoReply" || error == u"org.freedesktop.DBus.Error.Timeout";
}

QString TextoServicio(const QString& error) {
  if (ServicioAusente(error))
    return QStringLiteral(
        "No se puede conectar: el servicio de conexiones de red (NetworkManager) no está en "
        "funcionamiento.");
  return QStringLiteral("No se puede conectar: el servicio de conexiones de red (NetworkManager) no responde.");
}

// Por qué NetworkManager rechazó la activación.
QString MotivoDelError(const QDBusMessage& respuesta) {
  // The bus failures are tested first, then NetworkManager's own errors by the end of their name,
  // so the interface in front of the last dot does not matter. What matches nothing is quoted with
  // its message, or with its name if the message is empty.
  const QString nombre = respuesta.errorName();
  if (ServicioAusente(nombre)) return QStringLiteral("el servicio de conexiones de red dejó de funcionar");
  if (SinRespuesta(nombre)) return QStringLiteral("el servicio de conexiones de red no respondió");
  if (nombre.endsWith(u".UnknownConnection")) return QStringLiteral("la conexión ya no existe");
  if (nombre.endsWith(u".UnknownDevice")) return QStringLiteral("no hay ningún módem disponible para esta conexión");
  if (nombre.endsWith(u".PermissionDenied") || nombre == u"org.freedesktop.DBus.Error.AccessDenied")
    return QStringLiteral("este usuario no tiene permiso para activar la conexión");
  const QString texto = respuesta.errorMessage().isEmpty() ? nombre : respuesta.errorMessage();
  return QStringLiteral("NetworkManager respondió «%1»").arg(texto);
}

// NMActiveConnectionStateReason.
QString MotivoDelCorte(unsigned motivo) {
  // Zero also lands in the default branch; it is the value motivoActiva_ has when no signal
  // brought a reason.
  switch (motivo) {
    case 2: return QStringLiteral("se desconectó desde otro programa");
    case 3: return QStringLiteral("el módem se desconectó");
    case 4: return QStringLiteral("el servicio de la conexión se detuvo");
    case 5: return QStringLiteral("no se obtuvo una dirección IP válida");
    case 6: return QStringLiteral("se agotó el tiempo de espera del módem");
    case 7: return QStringLiteral("el servicio de la conexión tardó demasiado en iniciarse");
    case 8: return QStringLiteral("no se pudo iniciar el servicio de la conexión");
    case 9: return QStringLiteral("faltan el usuario o la contraseña");
    case 10: return QStringLiteral("el proveedor rechazó el usuario o la contraseña");
    case 11: return QStringLiteral("la conexión se eliminó");
    case 12: return QStringLiteral("falló otra conexión de la que depende");
    case 13: return QStringLiteral("no se pudo preparar el módem");
    case 14: return QStringLiteral("se quitó el módem");
    default: return QStringLiteral("NetworkManager no dio el motivo");
  }
}

// Milliseconds left until the deadline, rounded up and kept between 1 and 25000. With 90 s left it
// gives 25000; with 0.4 ms left, or with the deadline already past, it gives 1. The lower bound
// matters because Qt takes a negative timeout as a request for its default one.
int PlazoDeLlamada(steady_clock::time_point limite) {
  const auto resta = std::chrono::ceil<std::chrono::milliseconds>(limite - steady_clock::now()).count();
  return static_cast<int>(std::clamp<long long>(resta, 1, 25000));
}

}  // namespace

// What ElegirConexion hands to Marcar: the path goes into the activation call, the name into the
// texts, and the uuid serves to recognise the connection when the service gives it another path.
struct MarcadoNetworkManager::Eleccion {
  QString ruta;
  QString nombre;
  QString uuid;
};

MarcadoNetworkManager::MarcadoNetworkManager(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {
  // Todo lo que se sabe del servicio llega por sus señales: así un pulso nunca espera al bus.
  bus_.connect(kServicio, kRutaGestor, kInterfazGestor, QStringLiteral("StateChanged"), this,
               SLOT(AlCambiarEstadoGlobal(QDBusMessage)));
  // An empty path subscribes to all objects of the service, since the path of the active
  // connection is not known until it is dialled. The handlers discard what belongs to others by
  // checking the path.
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
  vencimientoBusqueda_ = new QTimer(this);
  vencimientoBusqueda_->setSingleShot(true);
  connect(vencimientoBusqueda_, &QTimer::timeout, this, &MarcadoNetworkManager::AlVencerBusqueda);
  vencimientoCierre_ = new QTimer(this);
  vencimientoCierre_->setSingleShot(true);
  // Once the time is up the uuid is forgotten, so a connection that shows up later with it is left
  // alone.
  connect(vencimientoCierre_, &QTimer::timeout, this, [this] { uuidPorCerrar_.clear(); });
  auto* vigia = new QDBusServiceWatcher(kServicio, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
  connect(vigia, &QDBusServiceWatcher::serviceOwnerChanged, this, &MarcadoNetworkManager::AlCambiarDuenioDelServicio);
  Releer();
}

MarcadoNetworkManager::~MarcadoNetworkManager() = default;

void MarcadoNetworkManager::FijarVentana(QWidget* ventana) { ventana_ = ventana; }

// Answers from the stored state without calling the bus. Once a connection has been dialled its
// own state decides, even if it has ended and the global state still reports Internet; the global
// state counts only while activa_ is empty.
bool MarcadoNetworkManager::EstaConectado() {
  if (!activa_.isEmpty()) return estadoActiva_ == kActivada;
  return estadoGlobal_ >= kConectadoGlobal;
}

// Reads the global state, chooses a connection, asks for its activation and waits for the signals
// to report how it ended. It blocks its caller but keeps events running through Esperar. Returns
// true if there is a connection at the end; on false the user has already been told why, except
// after a cancellation or a nested call.
bool MarcadoNetworkManager::Marcar() {
  // The waits and message boxes below run event loops, from which this method could be called
  // again; the inner call gives up at once instead of dialling twice.
  if (marcando_) return false;
  marcando_ = true;
  const auto alTerminar = qScopeGuard([this] { marcando_ = false; });
  // One deadline shared by all the steps, so a slow list of connections leaves less time for the
  // dialling itself.
  const auto limite = steady_clock::now() + plazo_;

  if (!activa_.isEmpty()) {
    // While the connection is being searched for after a service restart, its stored state may be
    // out of date and is not enough to answer yes.
    if (estadoActiva_ == kActivada && !buscando_) return true;
    Colgar();  // lo que quedó de un marcado anterior no se deja abierto
  }

  // Asked afresh instead of relying on estadoGlobal_, because the answer also tells whether the
  // service is there.
  const QDBusMessage estado = Llamar(LeerPropiedad(kRutaGestor, kInterfazGestor, QStringLiteral("State")), limite);
  if (EsError(estado)) {
    Avisar(TextoServicio(estado.errorName()));
    return false;
  }
  servicioPresente_ = true;
  estadoGlobal_ = Desenvolver(estado.arguments().value(0)).toUInt();
  // Como el marcador de Windows: con Internet ya disponible no hay nada que marcar.
  if (estadoGlobal_ >= kConectadoGlobal) return true;

  Eleccion eleccion;
  QString aviso;
  if (!ElegirConexion(eleccion, limite, aviso)) {
    Avisar(aviso);
    return false;
  }

  QProgressDialog caja(ventana_);
  caja.setObjectName(QStringLiteral("ProgresoMarcado"));
  caja.setWindowTitle(QStringLiteral("Cronotasa"));
  caja.setLabelText(QStringLiteral("Conectando con ") + eleccion.nombre + QStringLiteral("…"));
  caja.setCancelButtonText(QStringLiteral("Cancelar"));
  // An empty range makes Qt draw a busy bar without a percentage, as nothing here measures
  // progress.
  caja.setRange(0, 0);
  caja.setAutoClose(false);
  caja.setAutoReset(false);
  caja.setWindowModality(Qt::ApplicationModal);
  bool cancelado = false;
  // Setting the flag would not end the wait by itself: Despertar makes Esperar look at its
  // condition again.
  const auto cancelar = [this, &cancelado] {
    cancelado = true;
    Despertar();
  };
  connect(&caja, &QProgressDialog::canceled, this, cancelar);
  // Covers a dialog dismissed without its button. Both signals may arrive for one dismissal, which
  // does no harm because the second changes nothing.
  connect(&caja, &QDialog::rejected, this, cancelar);
  caja.show();

  QDBusMessage activar = Metodo(kRutaGestor, kInterfazGestor, QStringLiteral("ActivateConnection"));
  // The two "/" paths stand for no particular device and no specific object, which leaves that
  // choice to NetworkManager.
  activar << QVariant::fromValue(QDBusObjectPath(eleccion.ruta)) << QVariant::fromValue(QDBusObjectPath("/"))
          << QVariant::fromValue(QDBusObjectPath("/"));
  // The watcher belongs to this object and not to the method, because the reply may arrive after
  // Marcar has given up and still has to be dealt with.
  auto* pedido = new QDBusPendingCallWatcher(bus_.asyncCall(activar, PlazoDeLlamada(limite)), this);
  connect(pedido, &QDBusPendingCallWatcher::finished, this, [this] { Despertar(); });
  Esperar([&] { return cancelado || pedido->isFinished(); }, limite, true);

  const auto noSePudo = [this, &eleccion](const QString& motivo) {
    Avisar(QStringLiteral("No se pudo conectar con ") + eleccion.nombre + QStringLiteral(": ") + motivo +
           QStringLiteral("."));
  };
  const QString vencido = QStringLiteral("el marcado tardó demasiado y se abandonó");
  if (!pedido->isFinished()) {
    // Lo que active NetworkManager cuando por fin conteste se cierra en ese momento.
    connect(pedido, &QDBusPendingCallWatcher::finished, this, [this, uuid = eleccion.uuid](QDBusPendingCallWatcher* w) {
      // This can run after Marcar has returned, so the uuid is held by copy. An error reply
      // carries no path to close, and then just the watcher is released.
      const QDBusMessage respuesta = w->reply();
      if (!EsError(respuesta)) Desactivar(respuesta.arguments().value(0).value<QDBusObjectPath>().path(), uuid);
      w->deleteLater();
    });
    caja.hide();
    if (!cancelado) noSePudo(vencido);
    return false;
  }
  const QDBusMessage respuesta = pedido->reply();
  pedido->deleteLater();
  if (EsError(respuesta)) {
    caja.hide();
    noSePudo(MotivoDelError(respuesta));
    return false;
  }
  if (cancelado) {
    // The activation succeeded although the user cancelled. activa_ has not been set yet, so
    // Colgar would find nothing to close and the connection must be deactivated by its path.
    Desactivar(respuesta.arguments().value(0).value<QDBusObjectPath>().path(), eleccion.uuid);
    return false;
  }

  // From here on, signals carrying this path pass EsLaNuestra. The reason is reset so that one
  // left from an earlier dial is not reported for this one.
  activa_ = respuesta.arguments().value(0).value<QDBusObjectPath>().path();
  uuidActiva_ = eleccion.uuid;
  estadoActiva_ = kActivando;
  motivoActiva_ = 0;
  // El estado pudo cambiar antes de conocer la ruta; las señales que siguen a esta respuesta son más nuevas.
  auto* lectura = new QDBusPendingCallWatcher(
      bus_.asyncCall(LeerPropiedad(activa_, kInterfazActiva, QStringLiteral("State")), PlazoDeLlamada(limite)), this);
  connect(lectura, &QDBusPendingCallWatcher::finished, this, [this, ruta = activa_](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    // The connection may have been hung up, or found again under another path, while the read was
    // in flight; its answer no longer applies.
    if (ruta != activa_) return;
    const QDBusMessage r = w->reply();
    if (!EsError(r)) {
      // A state read carries no reason, and 0 leaves any reason already received in place.
      FijarEstadoActiva(Desenvolver(r.arguments().value(0)).toUInt(), 0);
    } else if (!ServicioAusente(r.errorName()) && !SinRespuesta(r.errorName())) {
      FijarEstadoActiva(kDesactivada, 0);  // ya no existe: terminó antes de poder leerla
    }
  });
  Esperar([&] { return cancelado || estadoActiva_ == kActivada || estadoActiva_ == kDesactivada; }, limite, true);
  caja.hide();

  if (!cancelado && estadoActiva_ == kActivada) return true;
  // El motivo viaja en StateChanged, que puede llegar justo después del cambio de propiedades.
  if (!cancelado && estadoActiva_ == kDesactivada && motivoActiva_ == 0)
    Esperar([this] { return motivoActiva_ != 0; },
            std::min(limite, steady_clock::now() + std::chrono::milliseconds(300)), true);
  // Copied before Colgar, which sets estadoActiva_ back to 0; otherwise a connection that ended
  // would be reported as a timeout. For example, state 4 with reason 10 blames the user name or
  // password, while a state still at 1 gives the text of the expired deadline.
  const unsigned estadoFinal = estadoActiva_;
  const unsigned motivo = motivoActiva_;
  Colgar();  // cancelado o vencido: no queda nada a medio abrir
  if (cancelado) return false;
  noSePudo(estadoFinal == kDesactivada ? MotivoDelCorte(motivo) : vencido);
  return false;
}

// Asks for the settings of all the connections at once, so the wait is that of the slowest answer
// and not the sum. On true, eleccion is filled in; on false, aviso holds the text for the user.
bool MarcadoNetworkManager::ElegirConexion(Eleccion& eleccion, steady_clock::time_point limite, QString& aviso) {
  const QDBusMessage lista = Llamar(Metodo(kRutaAjustes, kInterfazAjustes, QStringLiteral("ListConnections")), limite);
  if (EsError(lista)) {
    aviso = TextoServicio(lista.errorName());
    return false;
  }
  const auto rutas = qdbus_cast<QList<QDBusObjectPath>>(lista.arguments().value(0));
  std::vector<std::unique_ptr<QDBusPendingCallWatcher>> pedidos;
  for (const QDBusObjectPath& ruta : rutas) {
    auto pedido = std::make_unique<QDBusPendingCallWatcher>(
        bus_.asyncCall(Metodo(ruta.path(), kInterfazConexion, QStringLiteral("GetSettings")), PlazoDeLlamada(limite)));
    connect(pedido.get(), &QDBusPendingCallWatcher::finished, this, [this] { Despertar(); });
    pedidos.push_back(std::move(pedido));
  }
  // If the deadline passes first, the choice goes on among those that did answer.
  Esperar([&] { return std::all_of(pedidos.begin(), pedidos.end(), [](const auto& p) { return p->isFinished(); }); },
          limite, false);

  // La usada más recientemente; a igual fecha, la de mayor prioridad; a igualdad, la primera de la lista.
  bool hallada = false;
  std::pair<qulonglong, int> mejor{};
  QString fallo;
  for (std::size_t i = 0; i < pedidos.size(); ++i) {
    // The watchers were added in the order of rutas, so index i refers to the same connection in
    // both.
    if (!pedidos[i]->isFinished()) continue;
    const QDBusMessage r = pedidos[i]->reply();
    if (EsError(r)) {
      // Una conexión borrada entre la lista y la lectura no importa; un servicio caído sí.
      if (ServicioAusente(r.errorName()) || SinRespuesta(r.errorName())) fallo = r.errorName();
      continue;
    }
    QMap<QString, QVariantMap> ajustes;
    r.arguments().value(0).value<QDBusArgument>() >> ajustes;
    const QVariantMap conexion = ajustes.value(QStringLiteral("connection"));
    if (!EsDeMarcado(conexion.value(QStringLiteral("type")).toString())) continue;
    // A missing timestamp or priority converts to 0, so a connection with no recorded use ranks
    // behind those that have one.
    const std::pair<qulonglong, int> clave{conexion.value(QStringLiteral("timestamp")).toULongLong(),
                                           conexion.value(QStringLiteral("autoconnect-priority")).toInt()};
    // Pairs compare by date and then by priority: (1700, 0) beats (1600, 5), and (1700, 5) beats
    // (1700, 0). The test on hallada is needed because mejor starts at (0, 0), and a connection
    // with that same key would otherwise be passed over.
    if (hallada && clave <= mejor) continue;
    hallada = true;
    mejor = clave;
    eleccion.ruta = rutas[static_cast<qsizetype>(i)].path();
    eleccion.nombre = conexion.value(QStringLiteral("id")).toString();
    eleccion.uuid = conexion.value(QStringLiteral("uuid")).toString();
  }
  // One usable connection is enough, whatever happened to the other reads.
  if (hallada) return true;
  // Connections that did not answer in time count as a service failure, so the user is not told
  // that none is configured when that is not known.
  if (std::any_of(pedidos.begin(), pedidos.end(), [](const auto& p) { return !p->isFinished(); }))
    fallo = QStringLiteral("org.freedesktop.DBus.Error.NoReply");
  if (!fallo.isEmpty()) {
    aviso = TextoServicio(fallo);
  } else {
    aviso = QStringLiteral(
        "No se puede conectar: no hay ninguna conexión de acceso telefónico configurada (módem móvil, PPPoE, ADSL "
        "o Bluetooth). Créela en la configuración de red del sistema.");
  }
  return false;
}

// Forgets the connection first and closes it afterwards without waiting for the reply. With
// activa_ empty, late signals about the old path are ignored. A connection that already ended
// needs no call.
void MarcadoNetworkManager::Colgar() {
  if (activa_.isEmpty()) return;  // no se marcó nada: lo que ya estaba conectado sigue así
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
  // Tested before seguia because AlVencerBusqueda leaves the state as ended while the line may in
  // fact still be open.
  if (incierta) {
    CerrarCuandoAparezca(uuid);  // la línea puede seguir abierta con otra ruta
  } else if (seguia) {
    Desactivar(ruta, uuid);
  }
}

// Does not wait for the outcome. It takes path and uuid as arguments, and not from the members,
// because its callers have already cleared them or never set them.
void MarcadoNetworkManager::Desactivar(const QString& ruta, const QString& uuid) {
  QDBusMessage llamada = Metodo(kRutaGestor, kInterfazGestor, QStringLiteral("DeactivateConnection"));
  llamada << QVariant::fromValue(QDBusObjectPath(ruta));
  auto* pedido = new QDBusPendingCallWatcher(bus_.asyncCall(llamada), this);
  connect(pedido, &QDBusPendingCallWatcher::finished, this, [this, uuid](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    // A successful reply has an empty error name and matches neither test. Other errors are
    // dropped, as they do not start a new search.
    const QString error = w->reply().errorName();
    // Con el servicio caído la línea queda abierta: se cierra apenas vuelva a verse.
    if (ServicioAusente(error) || SinRespuesta(error)) CerrarCuandoAparezca(uuid);
  });
}

// Keeps one uuid at a time; a new one replaces the previous. With the service away it is just
// noted down, and AlCambiarDuenioDelServicio starts the countdown and the search when the service
// returns.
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
    // lectura_ grows with each change of owner of the service, so a different number means that
    // the answer came from an earlier run and must not overwrite newer state.
    if (lectura != lectura_ || EsError(r)) return;
    servicioPresente_ = true;
    estadoGlobal_ = Desenvolver(r.arguments().value(0)).toUInt();
    Despertar();
  });
  Buscar();
}

// Busca entre las conexiones activas la nuestra (por uuid) y la que quedó por cerrar.
void MarcadoNetworkManager::Buscar() {
  // With no connection to find and none to close, the bus is not asked.
  if (!buscando_ && uuidPorCerrar_.isEmpty()) return;
  const unsigned long long lectura = lectura_;
  auto* activas = new QDBusPendingCallWatcher(
      bus_.asyncCall(LeerPropiedad(kRutaGestor, kInterfazGestor, QStringLiteral("ActiveConnections"))), this);
  connect(activas, &QDBusPendingCallWatcher::finished, this, [this, lectura](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    const QDBusMessage r = w->reply();
    if (lectura != lectura_ || EsError(r)) return;  // sin respuesta, vale lo último que se supo
    for (const QDBusObjectPath& ruta : qdbus_cast<QList<QDBusObjectPath>>(Desenvolver(r.arguments().value(0)))) {
      // GetAll brings uuid and state in a single reply, so both describe the same moment.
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
                // Needed because uuidPorCerrar_ is empty when nothing is to be closed: an empty
                // uuid would match it below, and someone else's connection would be deactivated.
                if (uuid.isEmpty()) return;
                if (buscando_ && uuid == uuidActiva_) {
                  // The search ends before the new path is stored, so that EsLaNuestra accepts the
                  // signals that follow from it.
                  buscando_ = false;
                  vencimientoBusqueda_->stop();
                  activa_ = ruta;
                  FijarEstadoActiva(valores.value(QStringLiteral("State")).toUInt(), 0);
                }
                if (uuid == uuidPorCerrar_) {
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
  buscando_ = false;
  // Makes Colgar look for the connection by uuid instead of taking it as closed, although the
  // state set next says that it ended.
  incierta_ = true;
  FijarEstadoActiva(kDesactivada, 0);
}

// An empty new owner means that the service left; otherwise it has just arrived or been replaced.
// On arrival the flags and timers are set before Releer, because the search it starts returns at
// once if there is nothing marked to look for.
void MarcadoNetworkManager::AlCambiarDuenioDelServicio(const QString&, const QString&, const QString& nuevo) {
  ++lectura_;  // lo que estaba en camino hablaba con el servicio anterior
  if (nuevo.isEmpty()) {
    // Mientras no está, vale lo último que se supo.
    servicioPresente_ = false;
    // The countdowns measure time since the service came back, so they stop while it is away and
    // start from the full span on its return.
    vencimientoBusqueda_->stop();
    vencimientoCierre_->stop();
    return;
  }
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
  Despertar();
}

void MarcadoNetworkManager::AlCambiarPropiedades(const QDBusMessage& mensaje) {
  const QVariantList argumentos = mensaje.arguments();
  if (argumentos.size() < 2) return;
  // The standard signal carries the interface name and then the changed values; the third
  // argument, the names of invalidated properties, is not used.
  AplicarPropiedades(mensaje.path(), argumentos.at(0).toString(), qdbus_cast<QVariantMap>(argumentos.at(1)));
}

// Las versiones anteriores de NetworkManager anuncian los cambios en su propia interfaz.
void MarcadoNetworkManager::AlCambiarPropiedadesAntiguas(const QDBusMessage& mensaje) {
  if (mensaje.arguments().isEmpty()) return;
  AplicarPropiedades(mensaje.path(), mensaje.interface(), qdbus_cast<QVariantMap>(mensaje.arguments().at(0)));
}

// Common end of both forms of PropertiesChanged. The manager's object gives the global state and
// the list of active connections; the object of our connection gives its own state.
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
      // Just after a restart the list may still lack our connection, so its absence proves nothing
      // and a new search is made. Outside a search, a list without our path means that the
      // connection ended.
      if (buscando_ || !uuidPorCerrar_.isEmpty()) {
        Buscar();  // el servicio que volvió sigue anunciando lo que tenía
      } else if (!activa_.isEmpty() && !rutas.contains(QDBusObjectPath(activa_))) {
        FijarEstadoActiva(kDesactivada, 0);
      }
    }
  } else if (EsLaNuestra(ruta) && interfaz == kInterfazActiva) {
    const auto estado = propiedades.find(QStringLiteral("State"));
    // Property changes bring no reason; 0 leaves that to the StateChanged signal.
    if (estado != propiedades.end()) FijarEstadoActiva(Desenvolver(*estado).toUInt(), 0);
  }
}

void MarcadoNetworkManager::AlCambiarEstadoActiva(const QDBusMessage& mensaje) {
  const QVariantList argumentos = mensaje.arguments();
  if (!EsLaNuestra(mensaje.path()) || argumentos.isEmpty()) return;
  // If the second argument is missing, value(1) gives an invalid QVariant that converts to 0,
  // which means no reason.
  FijarEstadoActiva(argumentos.at(0).toUInt(), argumentos.value(1).toUInt());
}

void MarcadoNetworkManager::AlQuitarseObjetos(const QDBusMessage& mensaje) {
  const QVariantList argumentos = mensaje.arguments();
  // The object manager emits this signal, so the path of the removed object comes as the first
  // argument and not as the path of the message.
  if (argumentos.size() < 2 || !EsLaNuestra(argumentos.at(0).value<QDBusObjectPath>().path())) return;
  if (qdbus_cast<QStringList>(argumentos.at(1)).contains(kInterfazActiva)) FijarEstadoActiva(kDesactivada, 0);
}

// Mientras se la busca tras un reinicio del servicio, su ruta vieja puede ser ya la de otra conexión.
bool MarcadoNetworkManager::EsLaNuestra(const QString& ruta) const {
  return !buscando_ && !activa_.isEmpty() && ruta == activa_;
}

void MarcadoNetworkManager::FijarEstadoActiva(unsigned estado, unsigned motivo) {
  // Una conexión que ya terminó no revive: NetworkManager abre otra, con otra ruta.
  if (estadoActiva_ == kDesactivada && estado != kDesactivada) return;
  estadoActiva_ = estado;
  // A reason of 0 does not erase a known one. If a property change brings (4, 0) and StateChanged
  // then brings (4, 10), the state stays at 4, the reason becomes 10, and the short wait in Marcar
  // ends.
  if (motivo != 0) motivoActiva_ = motivo;
  Despertar();
}

// Ends one turn of the innermost wait, whose loop then checks its condition again; being woken too
// often is harmless. With no wait under way it does nothing.
void MarcadoNetworkManager::Despertar() {
  if (espera_) espera_->quit();
}

// Runs events until listo holds or the deadline passes, and returns whether it held. Whatever can
// change the condition has to call Despertar, or the change goes unnoticed until the deadline.
bool MarcadoNetworkManager::Esperar(const std::function<bool()>& listo, steady_clock::time_point limite,
                                    bool conEntrada) {
  // Un bucle anidado: la ventana se sigue dibujando mientras el servicio trabaja.
  QEventLoop bucle;
  // Waits can nest, so the outer loop is remembered and put back on leaving; otherwise espera_
  // would point to a destroyed loop.
  QEventLoop* anterior = espera_;
  espera_ = &bucle;
  QTimer vencimiento;
  vencimiento.setSingleShot(true);
  connect(&vencimiento, &QTimer::timeout, &bucle, &QEventLoop::quit);
  // Without a dialog to cancel from, clicks and keys are held back, so the user cannot start
  // something else in the middle of a short read.
  const auto banderas = conEntrada ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
  while (!listo()) {
    // Rounding up makes 0.4 ms count as 1 ms, so the wait does not give up before the deadline.
    const auto resta = std::chrono::ceil<std::chrono::milliseconds>(limite - steady_clock::now());
    if (resta.count() <= 0) break;
    vencimiento.start(resta);
    bucle.exec(banderas);
  }
  espera_ = anterior;
  return listo();
}

QDBusMessage MarcadoNetworkManager::Llamar(const QDBusMessage& llamada, steady_clock::time_point limite) {
  QDBusPendingCallWatcher pedido(bus_.asyncCall(llamada, PlazoDeLlamada(limite)));
  connect(&pedido, &QDBusPendingCallWatcher::finished, this, [this] { Despertar(); });
  // An expired deadline becomes a NoReply error, so callers handle it through EsError and
  // SinRespuesta like a timeout on the bus.
  if (!Esperar([&] { return pedido.isFinished(); }, limite, false))
    return llamada.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NoReply"), QString());
  return pedido.reply();
}

void MarcadoNetworkManager::Avisar(const QString& texto) {
  QMessageBox caja(QMessageBox::Warning, QStringLiteral("Cronotasa"), texto, QMessageBox::Ok, ventana_);
  caja.setObjectName(QStringLiteral("AvisoMarcado"));
  if (QAbstractButton* aceptar = caja.button(QMessageBox::Ok)) aceptar->setText(QStringLiteral("Aceptar"));
  // Blocks until the user closes the box. When called from Marcar, marcando_ is still set
  // meanwhile, and another dial is turned away.
  caja.exec();
}
