// SPDX-License-Identifier: GPL-3.0-or-later
// Marcar: elegir la conexión, activarla y esperar a que quede activa, con el progreso a la vista.
#include "marcado_nm.h"

#include <QScopeGuard>

#include <chrono>

#include "dbus_nm.h"
#include "diagnostico.h"
#include "intento_nm.h"
#include "progreso.h"

using Paso = IntentoDeMarcadoNm::Paso;

MarcadoNetworkManager::MarcadoNetworkManager(Dialogos& dialogos, Progreso& progreso)
    : MarcadoNetworkManager(dialogos, progreso, QDBusConnection::systemBus()) {}

MarcadoNetworkManager::MarcadoNetworkManager(Dialogos& dialogos, Progreso& progreso, const QDBusConnection& bus,
                                             const PlazosNm& plazos, QObject* parent)
    : QObject(parent), dialogos_(dialogos), progreso_(progreso), bus_(bus), plazos_(plazos), linea_(bus, plazos) {}

bool MarcadoNetworkManager::Marcar() {
  // Waiting inside a dial keeps the window alive, so this can be called again before the first
  // call returns. That second call gets false, as does any call after the application has left its
  // event loop.
  if (intento_ || saliendo_) return false;
  if (!linea_.Activa().isEmpty()) {
    // While the line is being searched for after a service restart, its state is only the last one
    // known, so it is not enough to skip dialling and Colgar runs first.
    if (linea_.EstadoActiva() == nm::kActivada && !linea_.Buscando()) {
      qCDebug(lcMarcado, "la conexión que abrió sigue activa: no se marca otra vez");
      return true;
    }
    Colgar();  // lo que quedó de un marcado anterior no se deja abierto
  }
  // One deadline covers all the phases: with the default two minutes, 30 seconds spent choosing
  // and activating leave 90 for the line.
  IntentoDeMarcadoNm intento(bus_, linea_, std::chrono::steady_clock::now() + plazos_.marcado);
  intento_ = &intento;
  // Runs on every exit and before intento is destroyed, so CancelarMarcado never reaches a dead
  // object.
  const auto alTerminar = qScopeGuard([this, &intento] {
    intento_ = nullptr;
    if (intento.Saliendo()) saliendo_ = true;
  });

  Paso paso = intento.PreguntarPorInternet();
  if (paso == Paso::Sigue) paso = intento.Elegir();
  if (paso == Paso::Sigue) {
    // Con el progreso a la vista, que se cierra antes de cualquier aviso.
    progreso_.Mostrar("Conectando con " + intento.Elegida().nombre.toStdString() + "…", [this] {
      qCDebug(lcMarcado, "el usuario canceló el marcado");
      CancelarMarcado();
    });
    const auto ocultar = qScopeGuard([this] { progreso_.Ocultar(); });
    paso = intento.Activar();
    if (paso == Paso::Sigue) {
      paso = intento.EsperarLaLinea();
      // Hidden here because AveriguarElFallo may still take time; the guard hides it again on
      // leaving the block.
      progreso_.Ocultar();
      if (paso == Paso::Sigue) paso = intento.AveriguarElFallo();
    }
  }
  if (paso == Paso::Fallido) Avisar(intento.Aviso());
  return paso == Paso::Conectado;
}

bool MarcadoNetworkManager::EstaConectado() { return linea_.EstaConectado(); }

void MarcadoNetworkManager::Colgar() { linea_.Colgar(); }

void MarcadoNetworkManager::CancelarMarcado() {
  if (!intento_) {
    qCDebug(lcMarcado, "abandonar el marcado: no hay ninguno en curso");
    return;
  }
  // Only the attempt is told; Marcar itself returns once the current phase gives up.
  intento_->Cancelar();
}

void MarcadoNetworkManager::Avisar(const QString& texto) {
  dialogos_.MostrarMensaje(texto.toStdString(), Botones::Aceptar, Icono::Exclamacion, "Cronotasa");
}
