// SPDX-License-Identifier: GPL-3.0-or-later
// Qué se marca: entre las conexiones guardadas de acceso telefónico, la usada más recientemente.
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>

#include <algorithm>
#include <memory>
#include <vector>

#include "dbus_nm.h"
#include "diagnostico.h"
#include "marcado_nm.h"

using namespace nm;

bool MarcadoNetworkManager::ElegirConexion(Eleccion& eleccion, std::chrono::steady_clock::time_point limite,
                                           QString& aviso) {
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
  Esperar([&] { return std::all_of(pedidos.begin(), pedidos.end(), [](const auto& p) { return p->isFinished(); }); },
          limite, false);

  // La usada más recientemente; a igual fecha, la de mayor prioridad; a igualdad, la primera de la lista.
  bool hallada = false;
  std::pair<qulonglong, int> mejor{};
  QString fallo;
  for (std::size_t i = 0; i < pedidos.size(); ++i) {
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
    const QString tipo = conexion.value(QStringLiteral("type")).toString();
    if (!EsDeMarcado(tipo)) continue;
    const std::pair<qulonglong, int> clave{conexion.value(QStringLiteral("timestamp")).toULongLong(),
                                           conexion.value(QStringLiteral("autoconnect-priority")).toInt()};
    qCDebug(lcMarcado, "candidata «%s» (%s), usada %llu, prioridad %d",
            qUtf8Printable(conexion.value(QStringLiteral("id")).toString()), qUtf8Printable(tipo), clave.first,
            clave.second);
    if (hallada && clave <= mejor) continue;
    hallada = true;
    mejor = clave;
    eleccion.ruta = rutas[static_cast<qsizetype>(i)].path();
    eleccion.nombre = conexion.value(QStringLiteral("id")).toString();
    eleccion.uuid = conexion.value(QStringLiteral("uuid")).toString();
  }
  if (hallada) return true;
  if (std::any_of(pedidos.begin(), pedidos.end(), [](const auto& p) { return !p->isFinished(); }))
    fallo = QStringLiteral("org.freedesktop.DBus.Error.NoReply");
  if (!fallo.isEmpty()) {
    aviso = TextoServicio(fallo);
  } else {
    aviso = QStringLiteral(
        "No se puede conectar: no hay ninguna conexión de acceso telefónico configurada (módem móvil, PPPoE, ADSL "
        "o Bluetooth). Créela en la configuración de red del sistema.");
  }
  qCDebug(lcMarcado, "no hay qué marcar: %s", qUtf8Printable(aviso));
  return false;
}
