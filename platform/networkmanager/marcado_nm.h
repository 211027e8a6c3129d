// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>

#include "plazos_nm.h"
#include "puertos.h"
#include "vigilancia_nm.h"

class IntentoDeMarcadoNm;
class Progreso;
class QString;

// NetworkManager, el servicio de conexión de los escritorios Linux, en el lugar del marcador de
// Windows. Habla solo con el bus: el progreso del marcado y sus avisos van por los puertos dados.
//   eleccion_nm     qué conexión de acceso telefónico se marca (sin el bus)
//   intento_nm      un marcado: activar la elegida y esperar a que quede activa
//   vigilancia_nm   la línea mientras se mide: señales del servicio, reinicios, colgar
class MarcadoNetworkManager final : public QObject, public ServicioMarcado {
  Q_OBJECT

 public:
  // En el bus del sistema, el de siempre (DBUS_SYSTEM_BUS_ADDRESS lo cambia, como a todo programa).
  MarcadoNetworkManager(Dialogos& dialogos, Progreso& progreso);
  MarcadoNetworkManager(Dialogos& dialogos, Progreso& progreso, const QDBusConnection& bus, const PlazosNm& plazos = {},
                        QObject* parent = nullptr);

  bool Marcar() override;
  bool EstaConectado() override;
  void Colgar() override;
  void CancelarMarcado() override;

 private:
  void Avisar(const QString& texto);

  Dialogos& dialogos_;
  Progreso& progreso_;
  QDBusConnection bus_;
  PlazosNm plazos_;
  VigilanciaNm linea_;
  // El marcado en curso, mientras dura Marcar.
  IntentoDeMarcadoNm* intento_ = nullptr;
  // La aplicación salió de su bucle de eventos durante un marcado: no se marca más.
  bool saliendo_ = false;
};
