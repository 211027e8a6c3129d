// SPDX-License-Identifier: GPL-3.0-or-later
// Qué se marca: entre las conexiones guardadas de acceso telefónico, la usada más recientemente.
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QMetaType>

#include <algorithm>
#include <memory>
#include <vector>

#include "dbus_nm.h"
#include "diagnostico.h"
#include "marcado_nm.h"

using namespace nm;

namespace {

// Un número de los ajustes: ausente vale `ausente`; de otro tipo, la conexión no se entiende.
template <typename T>
std::optional<T> Numero(const QVariantMap& seccion, const QString& clave, T ausente) {
  const auto valor = seccion.constFind(clave);
  if (valor == seccion.cend()) return ausente;
  if (valor->metaType() != QMetaType::fromType<T>()) return std::nullopt;
  return valor->value<T>();
}

}  // namespace

bool MarcadoNetworkManager::ElegirConexion(Eleccion& eleccion, std::chrono::steady_clock::time_point limite,
                                           QString& aviso) {
  const QDBusMessage lista = Llamar(Metodo(kRutaAjustes, kInterfazAjustes, QStringLiteral("ListConnections")), limite);
  if (EsError(lista)) {
    aviso = TextoServicio(lista.errorName());
    return false;
  }
  const auto rutas = TieneFirma(lista, "ao") ? Rutas(lista.arguments().at(0)) : std::nullopt;
  if (!rutas) {
    qCDebug(lcMarcado, "ListConnections respondió con la firma «%s»", qUtf8Printable(lista.signature()));
    aviso = TextoRespuestaInesperada();
    return false;
  }
  std::vector<std::unique_ptr<QDBusPendingCallWatcher>> pedidos;
  // Como en Llamar: cada respuesta cuenta cuando pasó por el bucle de eventos.
  std::vector<char> respondidas(rutas->size(), 0);
  for (const QDBusObjectPath& ruta : *rutas) {
    auto pedido = std::make_unique<QDBusPendingCallWatcher>(
        bus_.asyncCall(Metodo(ruta.path(), kInterfazConexion, QStringLiteral("GetSettings")), PlazoDeLlamada(limite)));
    connect(pedido.get(), &QDBusPendingCallWatcher::finished, this, [this, &respondidas, i = pedidos.size()] {
      respondidas[i] = 1;
      Despertar();
    });
    pedidos.push_back(std::move(pedido));
  }
  Esperar([&] { return std::all_of(respondidas.begin(), respondidas.end(), [](char r) { return r != 0; }); }, limite,
          false);

  // La usada más recientemente; a igual fecha, la de mayor prioridad; a igualdad, la primera de la lista.
  bool hallada = false;
  std::pair<qulonglong, int> mejor{};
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
    // Una conexión cuyos ajustes no son del tipo de siempre se deja de lado, no se adivina.
    const auto ajustes = TieneFirma(r, "a{sa{sv}}") ? Ajustes(r.arguments().at(0)) : std::nullopt;
    const QVariantMap conexion = ajustes ? ajustes->value(QStringLiteral("connection")) : QVariantMap();
    const auto tipo = Texto(conexion.value(QStringLiteral("type")));
    const auto id = Texto(conexion.value(QStringLiteral("id")));
    const auto uuid = Texto(conexion.value(QStringLiteral("uuid")));
    const auto usada = Numero<qulonglong>(conexion, QStringLiteral("timestamp"), 0);
    const auto prioridad = Numero<int>(conexion, QStringLiteral("autoconnect-priority"), 0);
    if (!tipo || !id || !uuid || !usada || !prioridad) {
      qCDebug(lcMarcado, "se deja de lado %s: sus ajustes llegaron con la firma «%s» o con campos de otro tipo",
              qUtf8Printable(ruta), qUtf8Printable(r.signature()));
      inesperada = true;
      continue;
    }
    if (!EsDeMarcado(*tipo)) continue;
    const std::pair<qulonglong, int> clave{*usada, *prioridad};
    qCDebug(lcMarcado, "candidata «%s» (%s), usada %llu, prioridad %d", qUtf8Printable(*id), qUtf8Printable(*tipo),
            clave.first, clave.second);
    if (hallada && clave <= mejor) continue;
    hallada = true;
    mejor = clave;
    eleccion.ruta = ruta;
    eleccion.nombre = *id;
    eleccion.uuid = *uuid;
    eleccion.tipo = *tipo;
  }
  if (hallada) return true;
  if (std::any_of(respondidas.begin(), respondidas.end(), [](char r) { return r == 0; }))
    fallo = QStringLiteral("org.freedesktop.DBus.Error.NoReply");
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
  return false;
}
