// SPDX-License-Identifier: GPL-3.0-or-later
// La herramienta de prueba de los adaptadores de Windows: tests/wine/ la corre bajo wine con una ruta
// que no es ASCII, y la comprobación de importaciones mira que use las funciones de wininet.
//   adaptadores_windows d RUTA   agrega una línea a RUTA e imprime el tamaño que lee después
//   adaptadores_windows m        marca, pregunta si hay conexión y cuelga
#include <windows.h>

#include <cstdio>
#include <string>

#include "disco_del_sistema.h"
#include "disco_windows.h"
#include "marcado_wininet.h"
#include "nulos.h"

namespace {

// Los adaptadores esperan UTF-8; los argumentos angostos vendrían en la página de códigos ANSI.
std::string Utf8(const wchar_t* texto) {
  const int largo = WideCharToMultiByte(CP_UTF8, 0, texto, -1, nullptr, 0, nullptr, nullptr);
  if (largo <= 1) return {};
  std::string utf8(static_cast<std::size_t>(largo), '\0');
  WideCharToMultiByte(CP_UTF8, 0, texto, -1, utf8.data(), largo, nullptr, nullptr);
  utf8.pop_back();
  return utf8;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  DialogosNulos dialogos;
  ProgresoNulo progreso;
  MarcadoWininet marcado(dialogos, progreso);
  DiscoDelSistema disco;
  ServicioMarcado& servicio = marcado;
  Disco& archivos = disco;
  // Sin argumentos no marca nunca; las llamadas quedan enlazadas igual.
  if (argc > 1 && argv[1][0] == L'm') {
    const bool marcado_ok = servicio.Marcar();
    const bool conectado = servicio.EstaConectado();
    servicio.Colgar();
    std::printf("%d %d\n", marcado_ok, conectado);
  }
  const std::string ruta = argc > 2 ? Utf8(argv[2]) : "cronotasa-prueba.log";
  if (argc > 1 && argv[1][0] == L'd') {
    if (auto motivo = archivos.AgregarLinea(ruta, "linea\r\n")) std::printf("%s\n", motivo->c_str());
    std::printf("%zu\n", archivos.Leer(ruta, 1 << 20).contenido.size());
  }
  return archivos.Existe(ruta) ? 0 : 1;
}
