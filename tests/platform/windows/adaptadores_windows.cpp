// SPDX-License-Identifier: GPL-3.0-or-later
// Built only by the cross-compile check: the Windows adapters must compile and link against wininet.
#include <cstdio>

#include "disco_del_sistema.h"
#include "disco_windows.h"
#include "marcado_wininet.h"
#include "progreso.h"

namespace {

// El marcador de Windows no los usa: muestra los suyos.
struct SinDialogos final : Dialogos {
  std::optional<std::string> PedirTexto(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  void MostrarMensaje(const std::string&, Botones, Icono, const std::string&) override {}
};
struct SinProgreso final : Progreso {
  void Mostrar(const std::string&, std::function<void()>) override {}
  void Ocultar() override {}
};

}  // namespace

int main(int argc, char** argv) {
  SinDialogos dialogos;
  SinProgreso progreso;
  MarcadoWininet marcado(dialogos, progreso);
  DiscoDelSistema disco;
  ServicioMarcado& servicio = marcado;
  Disco& archivos = disco;
  // Never dials when run by hand without arguments; the calls are linked all the same.
  if (argc > 1 && argv[1][0] == 'm') {
    const bool marcado_ok = servicio.Marcar();
    const bool conectado = servicio.EstaConectado();
    servicio.Colgar();
    std::printf("%d %d\n", marcado_ok, conectado);
  }
  const std::string ruta = argc > 2 ? argv[2] : "cronotasa-prueba.log";
  if (argc > 1 && argv[1][0] == 'd') {
    if (auto motivo = archivos.AgregarLinea(ruta, "linea\r\n")) std::printf("%s\n", motivo->c_str());
    std::printf("%zu\n", archivos.Leer(ruta, 1 << 20).contenido.size());
  }
  return archivos.Existe(ruta) ? 0 : 1;
}
