// SPDX-License-Identifier: GPL-3.0-or-later
// Arranca un programa y mira desde afuera, en el servidor X, cuándo aparece su ventana: el MapNotify
// de la primera ventana de nivel superior y el primer dibujo en ella (DAMAGE). Después de un rato
// lee el pico de memoria residente del proceso (VmHWM) y lo termina. El programa no sabe que lo miran.
//
//   vigia_arranque [--espera-ms=500] [--limite-ms=20000] programa [argumentos...]
//
// Imprime una línea JSON; los tiempos cuentan desde el fork.

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

namespace {

using Reloj = std::chrono::steady_clock;

double MsDesde(Reloj::time_point inicio) {
  return std::chrono::duration<double, std::milli>(Reloj::now() - inicio).count();
}

// Las ventanas del programa pueden desaparecer antes de que se las mire: esos errores no importan.
int IgnorarError(Display*, XErrorEvent*) { return 0; }

long CampoDeEstado(pid_t pid, const char* campo) {
  std::ifstream estado("/proc/" + std::to_string(pid) + "/status");
  std::string linea;
  while (std::getline(estado, linea)) {
    if (linea.rfind(campo, 0) == 0) return std::atol(linea.c_str() + std::strlen(campo));
  }
  return -1;
}

void Terminar(pid_t pid) {
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    ::usleep(20000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  int esperaMs = 500;
  int limiteMs = 20000;
  int primero = 1;
  for (; primero < argc && std::strncmp(argv[primero], "--", 2) == 0; ++primero) {
    if (std::strncmp(argv[primero], "--espera-ms=", 12) == 0) esperaMs = std::atoi(argv[primero] + 12);
    if (std::strncmp(argv[primero], "--limite-ms=", 12) == 0) limiteMs = std::atoi(argv[primero] + 12);
  }
  if (primero >= argc) {
    std::fprintf(stderr, "uso: vigia_arranque [--espera-ms=N] [--limite-ms=N] programa [argumentos...]\n");
    return 2;
  }

  Display* pantalla = XOpenDisplay(nullptr);
  if (!pantalla) {
    std::fprintf(stderr, "vigia_arranque: no hay pantalla X (DISPLAY)\n");
    return 2;
  }
  int baseDamage = 0, errorDamage = 0;
  if (!XDamageQueryExtension(pantalla, &baseDamage, &errorDamage)) {
    std::fprintf(stderr, "vigia_arranque: el servidor X no tiene la extensión DAMAGE\n");
    return 2;
  }
  XSetErrorHandler(IgnorarError);
  const Window raiz = DefaultRootWindow(pantalla);
  XSelectInput(pantalla, raiz, SubstructureNotifyMask);
  XSync(pantalla, False);

  const Reloj::time_point inicio = Reloj::now();
  const pid_t hijo = ::fork();
  if (hijo == 0) {
    ::close(ConnectionNumber(pantalla));
    const int nulo = ::open("/dev/null", O_WRONLY);
    ::dup2(nulo, STDOUT_FILENO);
    ::dup2(nulo, STDERR_FILENO);
    execvp(argv[primero], argv + primero);
    _exit(127);
  }
  if (hijo < 0) return 2;

  std::set<Window> mapeadas;
  double mapa = -1, pintura = -1;
  const int conexion = ConnectionNumber(pantalla);
  while (pintura < 0) {
    while (XPending(pantalla) > 0) {
      XEvent evento;
      XNextEvent(pantalla, &evento);
      if (evento.type == CreateNotify && evento.xcreatewindow.parent == raiz) {
        // El daño se pide al crearse la ventana, antes de que pueda dibujarse nada en ella.
        XDamageCreate(pantalla, evento.xcreatewindow.window, XDamageReportNonEmpty);
      } else if (evento.type == MapNotify && evento.xmap.event == raiz) {
        mapeadas.insert(evento.xmap.window);
        if (mapa < 0) mapa = MsDesde(inicio);
      } else if (evento.type == baseDamage + XDamageNotify) {
        const auto& dano = reinterpret_cast<const XDamageNotifyEvent&>(evento);
        XDamageSubtract(pantalla, dano.damage, None, None);
        if (mapeadas.count(dano.drawable) && pintura < 0) pintura = MsDesde(inicio);
      }
    }
    if (pintura >= 0) break;
    if (MsDesde(inicio) > limiteMs || ::waitpid(hijo, nullptr, WNOHANG) == hijo) {
      std::fprintf(stderr, "vigia_arranque: la ventana no apareció\n");
      Terminar(hijo);
      return 1;
    }
    pollfd p{conexion, POLLIN, 0};
    ::poll(&p, 1, 50);
  }

  // Lo que el programa hace enseguida de mostrarse (leer, conectarse al bus) también cuenta.
  const Reloj::time_point asentar = Reloj::now();
  while (MsDesde(asentar) < esperaMs) {
    while (XPending(pantalla) > 0) {
      XEvent evento;
      XNextEvent(pantalla, &evento);
      if (evento.type == baseDamage + XDamageNotify)
        XDamageSubtract(pantalla, reinterpret_cast<const XDamageNotifyEvent&>(evento).damage, None, None);
    }
    pollfd p{conexion, POLLIN, 0};
    ::poll(&p, 1, 20);
  }
  const long pico = CampoDeEstado(hijo, "VmHWM:");
  const long residente = CampoDeEstado(hijo, "VmRSS:");
  Terminar(hijo);
  XCloseDisplay(pantalla);
  std::printf("{\"mapa_ms\": %.2f, \"pintura_ms\": %.2f, \"vmhwm_kb\": %ld, \"vmrss_kb\": %ld}\n", mapa, pintura, pico,
              residente);
  return 0;
}
