// SPDX-License-Identifier: GPL-3.0-or-later
// Marcar: elegir la conexión, activarla y esperar a que quede activa, con el progreso a la vista.
#include "marcado_nm.h"

#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include "dbus_nm.h"
#include "diagnostico.h"
#include "progreso.h"

using std::chrono::steady_clock;
using namespace nm;

namespace {

// Los códigos con que el adaptador despierta sus propios bucles. Cualquier otro es la aplicación
// que termina: QCoreApplication::exit saca de todos los bucles, y desde entonces cada exec
// vuelve enseguida.
constexpr int kDespierto = 0x4E4D;
constexpr int kVencido = 0x4E4E;

}  // namespace

MarcadoNetworkManager::MarcadoNetworkManager(Dialogos& dialogos, Progreso& progreso)
    : MarcadoNetworkManager(dialogos, progreso, QDBusConnection::systemBus()) {}

MarcadoNetworkManager::MarcadoNetworkManager(Dialogos& dialogos, Progreso& progreso, const QDBusConnection& bus,
                                             QObject* parent)
    : QObject(parent), dialogos_(dialogos), progreso_(progreso), bus_(bus) {
  Escuchar();
  vencimientoBusqueda_ = new QTimer(this);
  vencimientoBusqueda_->setSingleShot(true);
  connect(vencimientoBusqueda_, &QTimer::timeout, this, &MarcadoNetworkManager::AlVencerBusqueda);
  vencimientoCierre_ = new QTimer(this);
  vencimientoCierre_->setSingleShot(true);
  connect(vencimientoCierre_, &QTimer::timeout, this, [this] { uuidPorCerrar_.clear(); });
  auto* vigia = new QDBusServiceWatcher(kServicio, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
  connect(vigia, &QDBusServiceWatcher::serviceOwnerChanged, this, &MarcadoNetworkManager::AlCambiarDuenioDelServicio);
  Releer();
}

MarcadoNetworkManager::~MarcadoNetworkManager() {
  // Aquí el bucle de eventos ya terminó: las respuestas las sigue recibiendo el hilo de D-Bus de
  // Qt, y se las mira sin él.
  const auto limite = steady_clock::now() + esperaAlTerminar_;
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
    const auto ruta = TieneFirma(respuesta, "o") ? Ruta(respuesta.arguments().at(0)) : std::nullopt;
    if (!ruta) continue;
    qCDebug(lcMarcado, "al terminar se cierra la activación que respondió tarde: %s", qUtf8Printable(*ruta));
    QDBusMessage llamada = Metodo(kRutaGestor, kInterfazGestor, QStringLiteral("DeactivateConnection"));
    llamada << QVariant::fromValue(QDBusObjectPath(*ruta));
    bus_.call(llamada, QDBus::Block, std::max(1000, PlazoDeLlamada(limite)));
  }
  for (const QDBusPendingCallWatcher* cierre : std::as_const(cierres_)) {
    if (!llego(cierre)) qCDebug(lcLinea, "al terminar, una desactivación sigue sin respuesta");
  }
}

bool MarcadoNetworkManager::Marcar() {
  if (marcando_ || saliendo_) return false;
  marcando_ = true;
  cancelado_ = false;
  const auto alTerminar = qScopeGuard([this] {
    marcando_ = false;
    intento_.reset();
  });
  const auto limite = steady_clock::now() + plazo_;
  const auto abandonado = [] {
    qCDebug(lcMarcado, "marcado abandonado");
    return false;
  };

  if (!activa_.isEmpty()) {
    if (estadoActiva_ == kActivada && !buscando_) {
      qCDebug(lcMarcado, "la conexión que abrió sigue activa: no se marca otra vez");
      return true;
    }
    Colgar();  // lo que quedó de un marcado anterior no se deja abierto
  }

  const QDBusMessage estado = Llamar(LeerPropiedad(kRutaGestor, kInterfazGestor, QStringLiteral("State")), limite);
  if (cancelado_) return abandonado();
  if (EsError(estado)) {
    qCDebug(lcMarcado, "no se pudo leer el estado del servicio: %s", qUtf8Printable(estado.errorName()));
    Avisar(TextoServicio(estado.errorName()));
    return false;
  }
  const auto valor = Propiedad(estado);
  const auto global = valor ? Natural(*valor) : std::nullopt;
  if (!global) {
    qCDebug(lcMarcado, "el estado del servicio llegó con la firma «%s»", qUtf8Printable(estado.signature()));
    Avisar(TextoRespuestaInesperada());
    return false;
  }
  servicioPresente_ = true;
  estadoGlobal_ = *global;
  // Como el marcador de Windows: con Internet ya disponible no hay nada que marcar.
  if (estadoGlobal_ >= kConectadoGlobal) {
    qCDebug(lcMarcado, "ya hay conexión a Internet (estado %u): no se marca", estadoGlobal_);
    return true;
  }

  Eleccion eleccion;
  QString aviso;
  const bool elegida = ElegirConexion(eleccion, limite, aviso);
  if (cancelado_) return abandonado();
  if (!elegida) {
    Avisar(aviso);
    return false;
  }
  qCDebug(lcMarcado, "se marca «%s» (%s, %s)", qUtf8Printable(eleccion.nombre), qUtf8Printable(eleccion.tipo),
          qUtf8Printable(eleccion.ruta));

  progreso_.Mostrar("Conectando con " + eleccion.nombre.toStdString() + "…", [this] {
    qCDebug(lcMarcado, "el usuario canceló el marcado");
    CancelarMarcado();
  });
  auto ocultar = qScopeGuard([this] { progreso_.Ocultar(); });
  const auto noSePudo = [this, &eleccion, &ocultar](const QString& motivo) {
    qCDebug(lcMarcado, "el marcado falló: %s", qUtf8Printable(motivo));
    ocultar.dismiss();
    progreso_.Ocultar();
    Avisar(QStringLiteral("No se pudo conectar con ") + eleccion.nombre + QStringLiteral(": ") + motivo +
           QStringLiteral("."));
    return false;
  };
  const QString vencido = QStringLiteral("el marcado tardó demasiado y se abandonó");

  // Desde antes de pedirla: NetworkManager anuncia la conexión activa, y hasta puede terminarla,
  // antes de responder cuál es.
  intento_.emplace();
  intento_->conexion = eleccion.ruta;
  intento_->uuid = eleccion.uuid;
  QDBusMessage activar = Metodo(kRutaGestor, kInterfazGestor, QStringLiteral("ActivateConnection"));
  activar << QVariant::fromValue(QDBusObjectPath(eleccion.ruta)) << QVariant::fromValue(QDBusObjectPath("/"))
          << QVariant::fromValue(QDBusObjectPath("/"));
  auto* pedido = new QDBusPendingCallWatcher(bus_.asyncCall(activar, PlazoDeLlamada(limite)), this);
  intento_->pedido = true;
  bool respondio = false;
  {
    QObject contexto;  // la conexión muere con este bloque, aunque la respuesta llegue después
    connect(pedido, &QDBusPendingCallWatcher::finished, &contexto, [this, &respondio] {
      respondio = true;
      Despertar();
    });
    Esperar([&] { return respondio; }, limite, true);
  }

  if (!respondio) {
    // Lo que active NetworkManager cuando por fin conteste se cierra en ese momento (o, si el
    // programa ya está terminando, antes de salir).
    CerrarAlResponder(pedido, eleccion.uuid);
    Colgar();  // lo que ya se supo que activó
    if (cancelado_) return abandonado();
    return noSePudo(vencido);
  }
  const QDBusMessage respuesta = pedido->reply();
  pedido->deleteLater();
  if (EsError(respuesta)) {
    Colgar();
    if (cancelado_) return abandonado();
    return noSePudo(MotivoDelError(respuesta, eleccion.tipo));
  }
  const auto ruta = TieneFirma(respuesta, "o") ? Ruta(respuesta.arguments().at(0)) : std::nullopt;
  if (!ruta) {
    qCDebug(lcMarcado, "ActivateConnection respondió con la firma «%s»", qUtf8Printable(respuesta.signature()));
    Colgar();
    if (cancelado_) return abandonado();
    return noSePudo(QStringLiteral("NetworkManager respondió de una forma inesperada"));
  }
  if (*ruta != activa_) Adoptar(*ruta, eleccion.uuid);
  if (cancelado_) {
    Colgar();
    return abandonado();
  }
  if (estadoActiva_ == 0) LeerActiva(limite);
  Esperar([&] { return estadoActiva_ == kActivada || estadoActiva_ == kDesactivada; }, limite, true);
  progreso_.Ocultar();

  if (!cancelado_ && estadoActiva_ == kActivada) {
    qCDebug(lcMarcado, "conectado");
    return true;
  }
  // Los motivos viajan en StateChanged, que puede llegar justo después del cambio de propiedades.
  const auto motivosCompletos = [this] {
    return motivoActiva_ != 0 &&
           (dispositivosActiva_.isEmpty() ||
            std::any_of(dispositivosActiva_.cbegin(), dispositivosActiva_.cend(),
                        [this](const QString& d) { return intento_->motivosDispositivo.contains(d); }));
  };
  if (!cancelado_ && estadoActiva_ == kDesactivada && !motivosCompletos())
    Esperar(motivosCompletos, std::min(limite, steady_clock::now() + std::chrono::milliseconds(300)), true);
  const bool desactivada = estadoActiva_ == kDesactivada;
  const QString motivo = MotivoDelFallo();
  Colgar();  // cancelado o vencido: no queda nada a medio abrir
  if (cancelado_) return abandonado();
  return noSePudo(desactivada ? motivo : vencido);
}

void MarcadoNetworkManager::CancelarMarcado() {
  if (!marcando_) {
    qCDebug(lcMarcado, "abandonar el marcado: no hay ninguno en curso");
    return;
  }
  if (cancelado_) return;
  qCDebug(lcMarcado, "se abandona el marcado en curso");
  cancelado_ = true;
  Despertar();
}

// La conexión activa que resultó del marcado; lo que se supo de ella antes de saber su ruta vale.
void MarcadoNetworkManager::Adoptar(const QString& ruta, const QString& uuid) {
  qCDebug(lcMarcado, "la conexión activa del marcado es %s", qUtf8Printable(ruta));
  activa_ = ruta;
  uuidActiva_ = uuid;
  estadoActiva_ = 0;
  motivoActiva_ = 0;
  dispositivosActiva_.clear();
  buscando_ = false;
  incierta_ = false;
  if (!intento_) return;
  const auto visto = intento_->estados.constFind(ruta);
  if (visto != intento_->estados.cend()) FijarEstadoActiva(visto->first, visto->second);
}

// Su estado y sus dispositivos, cuando NetworkManager no la anunció al crearla.
void MarcadoNetworkManager::LeerActiva(steady_clock::time_point limite) {
  QDBusMessage todas = Metodo(activa_, kPropiedades, QStringLiteral("GetAll"));
  todas << kInterfazActiva;
  auto* lectura = new QDBusPendingCallWatcher(bus_.asyncCall(todas, PlazoDeLlamada(limite)), this);
  connect(lectura, &QDBusPendingCallWatcher::finished, this, [this, ruta = activa_](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    if (ruta != activa_) return;
    const QDBusMessage r = w->reply();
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

void MarcadoNetworkManager::CerrarAlResponder(QDBusPendingCallWatcher* pedido, const QString& uuid) {
  tardias_.insert(pedido, uuid);
  connect(pedido, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    const QString uuid = tardias_.take(w);
    const QDBusMessage respuesta = w->reply();
    const auto ruta = TieneFirma(respuesta, "o") ? Ruta(respuesta.arguments().at(0)) : std::nullopt;
    if (!ruta) return;
    qCDebug(lcMarcado, "la activación respondió tarde: se la cierra");
    Desactivar(*ruta, uuid);
  });
}

// Lo que dijo el dispositivo, si dijo algo más que la conexión activa.
QString MarcadoNetworkManager::MotivoDelFallo() const {
  if (intento_) {
    // Sin saber qué dispositivos usaba (un servicio que no los anunció), vale el único que falló
    // durante el marcado.
    const QStringList dispositivos = !dispositivosActiva_.isEmpty()             ? dispositivosActiva_
                                     : intento_->motivosDispositivo.size() == 1 ? intento_->motivosDispositivo.keys()
                                                                                : QStringList();
    for (const QString& dispositivo : dispositivos) {
      const auto motivo = intento_->motivosDispositivo.constFind(dispositivo);
      if (motivo == intento_->motivosDispositivo.cend()) continue;
      QString texto = MotivoDelDispositivo(*motivo);
      if (!texto.isEmpty()) return texto;
    }
  }
  return MotivoDelCorte(motivoActiva_);
}

void MarcadoNetworkManager::Despertar() {
  if (espera_) espera_->exit(kDespierto);
}

bool MarcadoNetworkManager::Esperar(const std::function<bool()>& listo, steady_clock::time_point limite,
                                    bool conEntrada) {
  // Un bucle anidado: la ventana se sigue dibujando mientras el servicio trabaja.
  QEventLoop bucle;
  QEventLoop* anterior = espera_;
  espera_ = &bucle;
  QTimer vencimiento;
  vencimiento.setSingleShot(true);
  connect(&vencimiento, &QTimer::timeout, &bucle, [&bucle] { bucle.exit(kVencido); });
  const auto banderas = conEntrada ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
  while (!listo() && !cancelado_) {
    const auto resta = std::chrono::ceil<std::chrono::milliseconds>(limite - steady_clock::now());
    if (resta.count() <= 0) break;
    vencimiento.start(resta);
    const int motivo = bucle.exec(banderas);
    if (motivo != kDespierto && motivo != kVencido) {
      qCDebug(lcMarcado, "la aplicación está terminando: no se espera más y se abandona el marcado");
      saliendo_ = true;
      cancelado_ = true;
    }
  }
  espera_ = anterior;
  return listo();
}

QDBusMessage MarcadoNetworkManager::Llamar(const QDBusMessage& llamada, steady_clock::time_point limite) {
  // Sin bus, Qt da una llamada ya terminada que nunca avisa que terminó.
  if (!bus_.isConnected())
    return llamada.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Disconnected"), QString());
  QDBusPendingCallWatcher pedido(bus_.asyncCall(llamada, PlazoDeLlamada(limite)));
  // La respuesta vale recién cuando pasó por el bucle de eventos, no cuando el hilo de D-Bus la
  // recibió: así las señales que el servicio mandó antes se atienden antes que ella.
  bool respondio = false;
  connect(&pedido, &QDBusPendingCallWatcher::finished, this, [this, &respondio] {
    respondio = true;
    Despertar();
  });
  if (!Esperar([&] { return respondio; }, limite, false))
    return llamada.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NoReply"), QString());
  return pedido.reply();
}

void MarcadoNetworkManager::Avisar(const QString& texto) {
  dialogos_.MostrarMensaje(texto.toStdString(), Botones::Aceptar, Icono::Exclamacion, "Cronotasa");
}
