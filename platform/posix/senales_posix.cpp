// SPDX-License-Identifier: GPL-3.0-or-later
#include "senales_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

// Lo único que toca el manejador; una sola instancia por proceso.
volatile sig_atomic_t escrituraTuberia = -1;
std::vector<int> senalesInstaladas;

// Interrupted code may be about to read errno, so it is restored after write, which is allowed
// inside a signal handler.
extern "C" void AlRecibirSenal(int senal) {
  const int guardado = errno;
  const unsigned char byte = static_cast<unsigned char>(senal);
  if (escrituraTuberia >= 0) {
    // Si la tubería está llena ya hay un aviso pendiente: perder este no cambia nada.
    [[maybe_unused]] const ssize_t n = ::write(escrituraTuberia, &byte, 1);
  }
  errno = guardado;
}

}  // namespace

SenalesPosix::SenalesPosix(QObject* parent, std::initializer_list<int> senales) : QObject(parent) {
  int extremos[2];
  // Neither end blocks: the handler cannot stall on a full pipe, and Leer stops once it is empty.
  // If the pipe fails, no handler is installed and the signals keep their previous effect.
  if (::pipe2(extremos, O_CLOEXEC | O_NONBLOCK) != 0) return;
  lectura_ = extremos[0];
  escrituraTuberia = extremos[1];

  notificador_ = new QSocketNotifier(lectura_, QSocketNotifier::Read, this);
  connect(notificador_, &QSocketNotifier::activated, this, &SenalesPosix::Leer);

  struct sigaction accion {};
  accion.sa_handler = AlRecibirSenal;
  sigemptyset(&accion.sa_mask);
  accion.sa_flags = SA_RESTART;
  for (const int senal : senales) {
    if (::sigaction(senal, &accion, nullptr) == 0) senalesInstaladas.push_back(senal);
  }
}

SenalesPosix::~SenalesPosix() {
  struct sigaction predeterminada {};
  predeterminada.sa_handler = SIG_DFL;
  sigemptyset(&predeterminada.sa_mask);
  // Handlers go before the pipe closes. The default action is set, whatever was in place before
  // the constructor.
  for (const int senal : senalesInstaladas) ::sigaction(senal, &predeterminada, nullptr);
  senalesInstaladas.clear();
  const int escritura = escrituraTuberia;
  escrituraTuberia = -1;
  if (escritura >= 0) ::close(escritura);
  if (lectura_ >= 0) ::close(lectura_);
}

// Several pending signals become one emission with the last: bytes 15 and 2 emit only 2.
void SenalesPosix::Leer() {
  unsigned char bytes[16];
  ssize_t n;
  int ultima = 0;
  while ((n = ::read(lectura_, bytes, sizeof bytes)) > 0) ultima = bytes[n - 1];
  if (ultima != 0) emit Recibida(ultima);
}
