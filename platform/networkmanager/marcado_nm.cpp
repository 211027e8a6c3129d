// SPDX-License-Identifier: GPL-3.0-or-later
// Marcar: elegir la conexión, activarla y esperar a que quede activa, con el progreso a la vista.
#include "marcado_nm.h"

#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>

#include "dbus_nm.h"
#include "diagnostico.h"
#include "progreso.h"

using std::chrono::steady_clock;
using namespace nm;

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

MarcadoNetworkManager::~MarcadoNetworkManager() = default;

bool MarcadoNetworkManager::Marcar() {
  if (marcando_) return false;
  marcando_ = true;
  const auto alTerminar = qScopeGuard([this] { marcando_ = false; });
  const auto limite = steady_clock::now() + plazo_;

  if (!activa_.isEmpty()) {
    if (estadoActiva_ == kActivada && !buscando_) {
      qCDebug(lcMarcado, "la conexión que abrió sigue activa: no se marca otra vez");
      return true;
    }
    Colgar();  // lo que quedó de un marcado anterior no se deja abierto
  }

  const QDBusMessage estado = Llamar(LeerPropiedad(kRutaGestor, kInterfazGestor, QStringLiteral("State")), limite);
  if (EsError(estado)) {
    qCDebug(lcMarcado, "no se pudo leer el estado del servicio: %s", qUtf8Printable(estado.errorName()));
    Avisar(TextoServicio(estado.errorName()));
    return false;
  }
  servicioPresente_ = true;
  estadoGlobal_ = Desenvolver(estado.arguments().value(0)).toUInt();
  // Como el marcador de Windows: con Internet ya disponible no hay nada que marcar.
  if (estadoGlobal_ >= kConectadoGlobal) {
    qCDebug(lcMarcado, "ya hay conexión a Internet (estado %u): no se marca", estadoGlobal_);
    return true;
  }

  Eleccion eleccion;
  QString aviso;
  if (!ElegirConexion(eleccion, limite, aviso)) {
    Avisar(aviso);
    return false;
  }
  qCDebug(lcMarcado, "se marca «%s» (%s)", qUtf8Printable(eleccion.nombre), qUtf8Printable(eleccion.ruta));

  bool cancelado = false;
  progreso_.Mostrar("Conectando con " + eleccion.nombre.toStdString() + "…", [this, &cancelado] {
    qCDebug(lcMarcado, "el usuario canceló el marcado");
    cancelado = true;
    Despertar();
  });
  auto ocultar = qScopeGuard([this] { progreso_.Ocultar(); });

  QDBusMessage activar = Metodo(kRutaGestor, kInterfazGestor, QStringLiteral("ActivateConnection"));
  activar << QVariant::fromValue(QDBusObjectPath(eleccion.ruta)) << QVariant::fromValue(QDBusObjectPath("/"))
          << QVariant::fromValue(QDBusObjectPath("/"));
  auto* pedido = new QDBusPendingCallWatcher(bus_.asyncCall(activar, PlazoDeLlamada(limite)), this);
  connect(pedido, &QDBusPendingCallWatcher::finished, this, [this] { Despertar(); });
  Esperar([&] { return cancelado || pedido->isFinished(); }, limite, true);

  const auto noSePudo = [this, &eleccion, &ocultar](const QString& motivo) {
    qCDebug(lcMarcado, "el marcado falló: %s", qUtf8Printable(motivo));
    ocultar.dismiss();
    progreso_.Ocultar();
    Avisar(QStringLiteral("No se pudo conectar con ") + eleccion.nombre + QStringLiteral(": ") + motivo +
           QStringLiteral("."));
  };
  const QString vencido = QStringLiteral("el marcado tardó demasiado y se abandonó");
  if (!pedido->isFinished()) {
    // Lo que active NetworkManager cuando por fin conteste se cierra en ese momento.
    connect(pedido, &QDBusPendingCallWatcher::finished, this, [this, uuid = eleccion.uuid](QDBusPendingCallWatcher* w) {
      const QDBusMessage respuesta = w->reply();
      if (!EsError(respuesta)) {
        qCDebug(lcMarcado, "la activación respondió tarde: se la cierra");
        Desactivar(respuesta.arguments().value(0).value<QDBusObjectPath>().path(), uuid);
      }
      w->deleteLater();
    });
    if (!cancelado) noSePudo(vencido);
    return false;
  }
  const QDBusMessage respuesta = pedido->reply();
  pedido->deleteLater();
  if (EsError(respuesta)) {
    noSePudo(MotivoDelError(respuesta));
    return false;
  }
  if (cancelado) {
    Desactivar(respuesta.arguments().value(0).value<QDBusObjectPath>().path(), eleccion.uuid);
    return false;
  }

  activa_ = respuesta.arguments().value(0).value<QDBusObjectPath>().path();
  uuidActiva_ = eleccion.uuid;
  estadoActiva_ = kActivando;
  motivoActiva_ = 0;
  qCDebug(lcMarcado, "activando %s", qUtf8Printable(activa_));
  // El estado pudo cambiar antes de conocer la ruta; las señales que siguen a esta respuesta son más nuevas.
  auto* lectura = new QDBusPendingCallWatcher(
      bus_.asyncCall(LeerPropiedad(activa_, kInterfazActiva, QStringLiteral("State")), PlazoDeLlamada(limite)), this);
  connect(lectura, &QDBusPendingCallWatcher::finished, this, [this, ruta = activa_](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    if (ruta != activa_) return;
    const QDBusMessage r = w->reply();
    if (!EsError(r)) {
      FijarEstadoActiva(Desenvolver(r.arguments().value(0)).toUInt(), 0);
    } else if (!ServicioAusente(r.errorName()) && !SinRespuesta(r.errorName())) {
      FijarEstadoActiva(kDesactivada, 0);  // ya no existe: terminó antes de poder leerla
    }
  });
  Esperar([&] { return cancelado || estadoActiva_ == kActivada || estadoActiva_ == kDesactivada; }, limite, true);
  progreso_.Ocultar();

  if (!cancelado && estadoActiva_ == kActivada) {
    qCDebug(lcMarcado, "conectado");
    return true;
  }
  // El motivo viaja en StateChanged, que puede llegar justo después del cambio de propiedades.
  if (!cancelado && estadoActiva_ == kDesactivada && motivoActiva_ == 0)
    Esperar([this] { return motivoActiva_ != 0; },
            std::min(limite, steady_clock::now() + std::chrono::milliseconds(300)), true);
  const unsigned estadoFinal = estadoActiva_;
  const unsigned motivo = motivoActiva_;
  Colgar();  // cancelado o vencido: no queda nada a medio abrir
  if (cancelado) return false;
  noSePudo(estadoFinal == kDesactivada ? MotivoDelCorte(motivo) : vencido);
  return false;
}

void MarcadoNetworkManager::Despertar() {
  if (espera_) espera_->quit();
}

bool MarcadoNetworkManager::Esperar(const std::function<bool()>& listo, steady_clock::time_point limite,
                                    bool conEntrada) {
  // Un bucle anidado: la ventana se sigue dibujando mientras el servicio trabaja.
  QEventLoop bucle;
  QEventLoop* anterior = espera_;
  espera_ = &bucle;
  QTimer vencimiento;
  vencimiento.setSingleShot(true);
  connect(&vencimiento, &QTimer::timeout, &bucle, &QEventLoop::quit);
  const auto banderas = conEntrada ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
  while (!listo()) {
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
  if (!Esperar([&] { return pedido.isFinished(); }, limite, false))
    return llamada.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NoReply"), QString());
  return pedido.reply();
}

void MarcadoNetworkManager::Avisar(const QString& texto) {
  dialogos_.MostrarMensaje(texto.toStdString(), Botones::Aceptar, Icono::Exclamacion, "Cronotasa");
}
