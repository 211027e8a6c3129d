// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "puertos.h"

// El marcado del sistema, creado cuando se lo pide: conectarse al bus del sistema y empezar a vigilar
// la línea no demora la primera pintura de la ventana. Usado antes de crearse, se crea en ese momento.
class MarcadoDiferido final : public ServicioMarcado {
 public:
  explicit MarcadoDiferido(std::function<std::unique_ptr<ServicioMarcado>()> crear) : crear_(std::move(crear)) {}

  ServicioMarcado& Crear() {
    if (!real_) real_ = crear_();
    return *real_;
  }
  bool Creado() const { return real_ != nullptr; }

  bool Marcar() override { return Crear().Marcar(); }
  bool EstaConectado() override { return Crear().EstaConectado(); }
  void Colgar() override { Crear().Colgar(); }
  // Sin crear no hay marcado en curso que abandonar.
  void CancelarMarcado() override {
    if (real_) real_->CancelarMarcado();
  }

 private:
  std::function<std::unique_ptr<ServicioMarcado>()> crear_;
  std::unique_ptr<ServicioMarcado> real_;
};
