// SPDX-License-Identifier: GPL-3.0-or-later
// Se compila y se enlaza con la biblioteca del adaptador sola (Qt Core y DBus), nunca se corre: si
// el adaptador usara un widget, el enlace fallaría. Construirlo obliga al enlazador a traerlo entero.
#include <string>

#include "marcado_nm.h"
#include "progreso.h"

namespace {

struct DialogosNulos final : Dialogos {
  std::optional<std::string> PedirTexto(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  void MostrarMensaje(const std::string&, Botones, Icono, const std::string&) override {}
  bool Preguntar(const std::string&, const std::string&) override { return false; }
  std::optional<std::string> EditarTexto(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
};

struct ProgresoNulo final : Progreso {
  void Mostrar(const std::string&, std::function<void()>) override {}
  void Ocultar() override {}
};

}  // namespace

int main(int argc, char**) {
  if (argc > 0) return 0;
  DialogosNulos dialogos;
  ProgresoNulo progreso;
  MarcadoNetworkManager marcado(dialogos, progreso);
  return marcado.Marcar() ? 0 : 1;
}
