// SPDX-License-Identifier: GPL-3.0-or-later
#include "intento_nm.h"

#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

#include "dbus_nm.h"
#include "diagnostico.h"
#include "vigilancia_nm.h"

using std::chrono::steady_clock;
using namespace nm;

namespace {

// Los códigos con que el marcado despierta sus propios bucles. Cualquier otro es la aplicación
// que termina: QCoreApplication::exit saca de todos los bucles, y desde entonces cada exec
// vuelve enseguida.
constexpr int kDespierto = 0x4E4D;
constexpr int kVencido = 0x4E4E;

}  // namespace

IntentoDeMarcadoNm::IntentoDeMarcadoNm(const QDBusConnection& bus, VigilanciaNm& linea, steady_clock::time_point limite)
    : bus_(bus), linea_(linea), limite_(limite) {
  connect(&linea_, &VigilanciaNm::Cambio, this, &IntentoDeMarcadoNm::Despertar);
  connect(&linea_, &VigilanciaNm::EstadoDeOtraActiva, this, &IntentoDeMarcadoNm::AlVerOtraActiva);
  connect(&linea_, &VigilanciaNm::ActivaCreada, this, &IntentoDeMarcadoNm::AlCrearseActiva);
  connect(&linea_, &VigilanciaNm::CambioDeDispositivo, this, &IntentoDeMarcadoNm::AlCambiarDispositivo);
}

IntentoDeMarcadoNm::Paso IntentoDeMarcadoNm::PreguntarPorInternet() {
  const QDBusMessage estado = Llamar(LeerPropiedad(kRutaGestor, kInterfazGestor, QStringLiteral("State")));
  if (cancelado_) return Abandonar();
  if (EsError(estado)) {
    qCDebug(lcMarcado, "no se pudo leer el estado del servicio: %s", qUtf8Printable(estado.errorName()));
    aviso_ = TextoServicio(estado.errorName());
    return Paso::Fallido;
  }
  const auto valor = Propiedad(estado);
  const auto global = valor ? Natural(*valor) : std::nullopt;
  if (!global) {
    qCDebug(lcMarcado, "el estado del servicio llegó con la firma «%s»", qUtf8Printable(estado.signature()));
    aviso_ = TextoRespuestaInesperada();
    return Paso::Fallido;
  }
  linea_.FijarEstadoGlobal(*global);
  // Como el marcador de Windows: con Internet ya disponible no hay nada que marcar.
  if (*global >= kConectadoGlobal) {
    qCDebug(lcMarcado, "ya hay conexión a Internet (estado %u): no se marca", *global);
    return Paso::Conectado;
  }
  return Paso::Sigue;
}

IntentoDeMarcadoNm::Paso IntentoDeMarcadoNm::Elegir() {
  const QDBusMessage lista = Llamar(Metodo(kRutaAjustes, kInterfazAjustes, QStringLiteral("ListConnections")));
  // Un marcado abandonado mientras se elegía termina así, haya dado la elección lo que diere.
  const auto sinEleccion = [this](const QString& aviso) {
    aviso_ = aviso;
    return cancelado_ ? Abandonar() : Paso::Fallido;
  };
  if (EsError(lista)) return sinEleccion(TextoServicio(lista.errorName()));
  const auto rutas = TieneFirma(lista, "ao") ? Rutas(lista.arguments().at(0)) : std::nullopt;
  if (!rutas) {
    qCDebug(lcMarcado, "ListConnections respondió con la firma «%s»", qUtf8Printable(lista.signature()));
    return sinEleccion(TextoRespuestaInesperada());
  }
  std::vector<std::unique_ptr<QDBusPendingCallWatcher>> pedidos;
  // Como en Llamar: cada respuesta cuenta cuando pasó por el bucle de eventos.
  std::vector<char> respondidas(rutas->size(), 0);
  for (const QDBusObjectPath& ruta : *rutas) {
    auto pedido = std::make_unique<QDBusPendingCallWatcher>(
        bus_.asyncCall(Metodo(ruta.path(), kInterfazConexion, QStringLiteral("GetSettings")), PlazoDeLlamada(limite_)));
    connect(pedido.get(), &QDBusPendingCallWatcher::finished, this, [this, &respondidas, i = pedidos.size()] {
      respondidas[i] = 1;
      Despertar();
    });
    pedidos.push_back(std::move(pedido));
  }
  Esperar([&] { return std::all_of(respondidas.begin(), respondidas.end(), [](char r) { return r != 0; }); }, limite_,
          false);

  QList<ConexionGuardadaNm> guardadas;
  QString fallo;
  bool inesperada = false;
  for (std::size_t i = 0; i < pedidos.size(); ++i) {
    if (!respondidas[i]) continue;
    const QDBusMessage r = pedidos[i]->reply();
    const QString ruta = (*rutas)[static_cast<qsizetype>(i)].path();
    if (EsError(r)) {
      // Una conexión borrada entre la lista y la lectura no importa; un servicio caído sí.
      if (ServicioAusente(r.errorName()) || SinRespuesta(r.errorName())) fallo = r.errorName();
      continue;
    }
    const auto ajustes = TieneFirma(r, "a{sa{sv}}") ? Ajustes(r.arguments().at(0)) : std::nullopt;
    const auto guardada =
        LeerConexionGuardada(ruta, ajustes ? ajustes->value(QStringLiteral("connection")) : QVariantMap());
    if (!guardada) {
      qCDebug(lcMarcado, "se deja de lado %s: sus ajustes llegaron con la firma «%s» o con campos de otro tipo",
              qUtf8Printable(ruta), qUtf8Printable(r.signature()));
      inesperada = true;
      continue;
    }
    guardadas.append(*guardada);
  }
  const auto elegida = ElegirConexion(guardadas);
  if (!elegida) {
    if (std::any_of(respondidas.begin(), respondidas.end(), [](char r) { return r == 0; }))
      fallo = QStringLiteral("org.freedesktop.DBus.Error.NoReply");
    QString aviso;
    if (!fallo.isEmpty()) {
      aviso = TextoServicio(fallo);
    } else if (inesperada) {
      aviso = TextoRespuestaInesperada();
    } else {
      aviso = QStringLiteral(
          "No se puede conectar: no hay ninguna conexión de acceso telefónico configurada (módem móvil, PPPoE, ADSL "
          "o Bluetooth). Créela en la configuración de red del sistema.");
    }
    qCDebug(lcMarcado, "no hay qué marcar: %s", qUtf8Printable(aviso));
    return sinEleccion(aviso);
  }
  if (cancelado_) return Abandonar();
  elegida_ = *elegida;
  qCDebug(lcMarcado, "se marca «%s» (%s, %s)", qUtf8Printable(elegida_.nombre), qUtf8Printable(elegida_.tipo),
          qUtf8Printable(elegida_.ruta));
  return Paso::Sigue;
}

IntentoDeMarcadoNm::Paso IntentoDeMarcadoNm::Activar() {
  QDBusMessage activar = Metodo(kRutaGestor, kInterfazGestor, QStringLiteral("ActivateConnection"));
  activar << QVariant::fromValue(QDBusObjectPath(elegida_.ruta)) << QVariant::fromValue(QDBusObjectPath("/"))
          << QVariant::fromValue(QDBusObjectPath("/"));
  // Hijo de la vigilancia: si no responde a tiempo, ella cierra lo que active cuando responda.
  auto* pedido = new QDBusPendingCallWatcher(bus_.asyncCall(activar, PlazoDeLlamada(limite_)), &linea_);
  // Desde antes de la respuesta: NetworkManager anuncia la conexión activa, y hasta puede
  // terminarla, antes de responder cuál es.
  pedido_ = true;
  bool respondio = false;
  {
    QObject contexto;  // la conexión muere con este bloque, aunque la respuesta llegue después
    connect(pedido, &QDBusPendingCallWatcher::finished, &contexto, [this, &respondio] {
      respondio = true;
      Despertar();
    });
    Esperar([&] { return respondio; }, limite_, true);
  }

  if (!respondio) {
    // Lo que active NetworkManager cuando por fin conteste se cierra en ese momento (o, si el
    // programa ya está terminando, antes de salir).
    linea_.CerrarAlResponder(pedido, elegida_.uuid);
    linea_.Colgar();  // lo que ya se supo que activó
    if (cancelado_) return Abandonar();
    return Fallar(QStringLiteral("el marcado tardó demasiado y se abandonó"));
  }
  const QDBusMessage respuesta = pedido->reply();
  pedido->deleteLater();
  if (EsError(respuesta)) {
    linea_.Colgar();
    if (cancelado_) return Abandonar();
    return Fallar(MotivoDelError(respuesta, elegida_.tipo));
  }
  const auto ruta = TieneFirma(respuesta, "o") ? Ruta(respuesta.arguments().at(0)) : std::nullopt;
  if (!ruta) {
    qCDebug(lcMarcado, "ActivateConnection respondió con la firma «%s»", qUtf8Printable(respuesta.signature()));
    linea_.Colgar();
    if (cancelado_) return Abandonar();
    return Fallar(QStringLiteral("NetworkManager respondió de una forma inesperada"));
  }
  if (*ruta != linea_.Activa()) Adoptar(*ruta);
  if (cancelado_) {
    linea_.Colgar();
    return Abandonar();
  }
  return Paso::Sigue;
}

IntentoDeMarcadoNm::Paso IntentoDeMarcadoNm::EsperarLaLinea() {
  if (linea_.EstadoActiva() == 0) linea_.LeerActiva(limite_);
  Esperar([this] { return linea_.EstadoActiva() == kActivada || linea_.EstadoActiva() == kDesactivada; }, limite_,
          true);
  if (!cancelado_ && linea_.EstadoActiva() == kActivada) {
    qCDebug(lcMarcado, "conectado");
    return Paso::Conectado;
  }
  return Paso::Sigue;
}

IntentoDeMarcadoNm::Paso IntentoDeMarcadoNm::AveriguarElFallo() {
  // Los motivos viajan en StateChanged, que puede llegar justo después del cambio de propiedades.
  const auto motivosCompletos = [this] {
    const QStringList& dispositivos = linea_.DispositivosActiva();
    return linea_.MotivoActiva() != 0 &&
           (dispositivos.isEmpty() || std::any_of(dispositivos.cbegin(), dispositivos.cend(), [this](const QString& d) {
              return motivosDispositivo_.contains(d);
            }));
  };
  if (!cancelado_ && linea_.EstadoActiva() == kDesactivada && !motivosCompletos())
    Esperar(motivosCompletos, std::min(limite_, steady_clock::now() + std::chrono::milliseconds(300)), true);
  const bool desactivada = linea_.EstadoActiva() == kDesactivada;
  const QString motivo = MotivoDelFallo();
  linea_.Colgar();  // cancelado o vencido: no queda nada a medio abrir
  if (cancelado_) return Abandonar();
  return Fallar(desactivada ? motivo : QStringLiteral("el marcado tardó demasiado y se abandonó"));
}

void IntentoDeMarcadoNm::Cancelar() {
  if (cancelado_) return;
  qCDebug(lcMarcado, "se abandona el marcado en curso");
  cancelado_ = true;
  Despertar();
}

IntentoDeMarcadoNm::Paso IntentoDeMarcadoNm::Fallar(const QString& motivo) {
  qCDebug(lcMarcado, "el marcado falló: %s", qUtf8Printable(motivo));
  aviso_ = QStringLiteral("No se pudo conectar con ") + elegida_.nombre + QStringLiteral(": ") + motivo +
           QStringLiteral(".");
  return Paso::Fallido;
}

IntentoDeMarcadoNm::Paso IntentoDeMarcadoNm::Abandonar() {
  qCDebug(lcMarcado, "marcado abandonado");
  return Paso::Abandonado;
}

void IntentoDeMarcadoNm::AlVerOtraActiva(const QString& ruta, unsigned estado, unsigned motivo) {
  if (!pedido_) return;
  auto& visto = estados_[ruta];
  visto.first = estado;
  if (motivo != 0) visto.second = motivo;
}

void IntentoDeMarcadoNm::AlCrearseActiva(const QString& ruta, const QVariantMap& propiedades) {
  if (!pedido_ || Ruta(propiedades.value(QStringLiteral("Connection"))) != elegida_.ruta) return;
  qCDebug(lcMarcado, "NetworkManager creó la conexión activa %s", qUtf8Printable(ruta));
  Adoptar(ruta);
  linea_.AplicarPropiedades(ruta, kInterfazActiva, propiedades);
}

void IntentoDeMarcadoNm::AlCambiarDispositivo(const QString& ruta, unsigned nuevo, unsigned anterior, unsigned motivo) {
  if (!pedido_) return;
  if (!linea_.DispositivosActiva().contains(ruta)) {
    const QString texto = MotivoDelDispositivo(motivo);
    qCDebug(lcMarcado, "el dispositivo %s pasó del estado %u al %u, motivo %u%s%s", qUtf8Printable(ruta), anterior,
            nuevo, motivo, texto.isEmpty() ? "" : ": ", qUtf8Printable(texto));
  }
  // El primer motivo con que deja de funcionar: lo que sigue (volver a «desconectado») no dice más.
  const bool dejo =
      nuevo == kDispositivoFallido || nuevo == kDispositivoDesactivando || nuevo <= kDispositivoDesconectado;
  if (motivo != 0 && dejo && !motivosDispositivo_.contains(ruta)) {
    motivosDispositivo_.insert(ruta, motivo);
    Despertar();
  }
}

// Lo que se supo de ella antes de saber su ruta vale.
void IntentoDeMarcadoNm::Adoptar(const QString& ruta) {
  linea_.Adoptar(ruta, elegida_.uuid);
  const auto visto = estados_.constFind(ruta);
  if (visto != estados_.cend()) linea_.FijarEstadoActiva(visto->first, visto->second);
}

// Lo que dijo el dispositivo, si dijo algo más que la conexión activa.
QString IntentoDeMarcadoNm::MotivoDelFallo() const {
  // Sin saber qué dispositivos usaba (un servicio que no los anunció), vale el único que falló
  // durante el marcado.
  const QStringList dispositivos = !linea_.DispositivosActiva().isEmpty() ? linea_.DispositivosActiva()
                                   : motivosDispositivo_.size() == 1      ? motivosDispositivo_.keys()
                                                                          : QStringList();
  for (const QString& dispositivo : dispositivos) {
    const auto motivo = motivosDispositivo_.constFind(dispositivo);
    if (motivo == motivosDispositivo_.cend()) continue;
    QString texto = MotivoDelDispositivo(*motivo);
    if (!texto.isEmpty()) return texto;
  }
  return MotivoDelCorte(linea_.MotivoActiva());
}

void IntentoDeMarcadoNm::Despertar() {
  if (espera_) espera_->exit(kDespierto);
}

bool IntentoDeMarcadoNm::Esperar(const std::function<bool()>& listo, steady_clock::time_point limite, bool conEntrada) {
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

QDBusMessage IntentoDeMarcadoNm::Llamar(const QDBusMessage& llamada) {
  // Sin bus, Qt da una llamada ya terminada que nunca avisa que terminó.
  if (!bus_.isConnected())
    return llamada.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Disconnected"), QString());
  QDBusPendingCallWatcher pedido(bus_.asyncCall(llamada, PlazoDeLlamada(limite_)));
  // La respuesta vale recién cuando pasó por el bucle de eventos, no cuando el hilo de D-Bus la
  // recibió: así las señales que el servicio mandó antes se atienden antes que ella.
  bool respondio = false;
  connect(&pedido, &QDBusPendingCallWatcher::finished, this, [this, &respondio] {
    respondio = true;
    Despertar();
  });
  if (!Esperar([&] { return respondio; }, limite_, false))
    return llamada.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NoReply"), QString());
  return pedido.reply();
}
