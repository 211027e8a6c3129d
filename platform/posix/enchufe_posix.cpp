// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "enchufe_local.h"

namespace {

// Donde lo pondría QLocalServer con un nombre sin carpeta.
QByteArray RutaDe(const QString& nombre) {
  return QFile::encodeName(QDir::cleanPath(QDir::tempPath()) + u'/' + nombre);
}

// The strict size check leaves at least one zero byte after the path, so sun_path stays
// terminated: with Linux's 108 bytes, a path of 107 fits and one of 108 is refused.
bool Direccion(const QByteArray& ruta, sockaddr_un& direccion) {
  direccion = {};
  direccion.sun_family = AF_UNIX;
  if (static_cast<std::size_t>(ruta.size()) >= sizeof direccion.sun_path) return false;
  std::memcpy(direccion.sun_path, ruta.constData(), static_cast<std::size_t>(ruta.size()));
  return true;
}

QString TextoDelError(const char* que, int numero) {
  return QString::fromLatin1(que) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(numero));
}

// poll takes a negative timeout as a wait without end. remainingTime() gives -1 for a deadline
// that never expires, and that becomes 0 too, so poll then only looks.
int Restante(const QDeadlineTimer& plazo) { return static_cast<int>(std::max<qint64>(plazo.remainingTime(), 0)); }

// Quien se conectó: se lo atiende sin bloquear el bucle de eventos y se lo suelta una vez contestado.
class Cliente final : public QObject {
 public:
  // Takes ownership of the descriptor, which must be non-blocking because Leer reads until EAGAIN.
  // The `callado` timer starts here and is not restarted by arriving data, so it limits the whole
  // exchange; `atender` is kept by reference.
  Cliente(int descriptor, std::chrono::milliseconds callado, qsizetype maximo, const OyenteLocal::Atender& atender,
          QObject* parent)
      : QObject(parent), descriptor_(descriptor), maximo_(maximo), atender_(atender) {
    aviso_ = new QSocketNotifier(descriptor_, QSocketNotifier::Read, this);
    connect(aviso_, &QSocketNotifier::activated, this, &Cliente::Leer);
    QTimer::singleShot(callado, this, &Cliente::Soltar);
  }
  ~Cliente() override { Cerrar(); }

 private:
  // A request may come in pieces: leido_ keeps them between calls, and EAGAIN returns to the event
  // loop until more arrives. A newline or too many bytes ends the reading.
  void Leer() {
    for (;;) {
      char parte[256];
      const ssize_t leidos = ::recv(descriptor_, parte, sizeof parte, 0);
      if (leidos > 0) {
        leido_.append(parte, leidos);
        if (leido_.contains('\n') || leido_.size() > maximo_) break;
        continue;
      }
      if (leidos < 0 && errno == EINTR) continue;
      if (leidos < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      Soltar();  // cortó, o falló
      return;
    }
    const qsizetype fin = leido_.indexOf('\n');
    // The newline counts towards the limit: with maximo_ at 10, one at index 9 is answered and one
    // at index 10 is dropped without a reply. Whatever follows the newline is ignored.
    if (fin >= 0 && fin < maximo_) {
      const QByteArray respuesta = atender_(leido_.left(fin + 1));
      // Cabe entera en el enchufe recién abierto; sin SIGPIPE si el otro ya se fue.
      if (!respuesta.isEmpty())
        ::send(descriptor_, respuesta.constData(), static_cast<std::size_t>(respuesta.size()), MSG_NOSIGNAL);
    }
    Soltar();
  }

  // The descriptor closes at once, while the object itself waits for the event loop, because this
  // is called from its own methods and timer.
  void Soltar() {
    Cerrar();
    deleteLater();
  }

  void Cerrar() {
    if (descriptor_ < 0) return;
    // The notifier goes before the descriptor, whose number the system may give to another file as
    // soon as it is closed.
    delete aviso_;
    aviso_ = nullptr;
    ::close(descriptor_);
    descriptor_ = -1;
  }

  int descriptor_;
  qsizetype maximo_;
  const OyenteLocal::Atender& atender_;
  QSocketNotifier* aviso_ = nullptr;
  QByteArray leido_;
};

}  // namespace

struct OyenteLocal::Datos {
  QByteArray ruta;
  int descriptor = -1;
  QSocketNotifier* aviso = nullptr;
  QString error;
};

OyenteLocal::OyenteLocal(const QString& nombre, std::chrono::milliseconds callado, qsizetype maximo, Atender atender,
                         QObject* parent)
    : QObject(parent),
      nombre_(nombre),
      callado_(callado),
      maximo_(maximo),
      atender_(std::move(atender)),
      d_(new Datos) {
  d_->ruta = RutaDe(nombre_);
}

OyenteLocal::~OyenteLocal() {
  Cerrar();
  // Los hijos que quedan son los clientes, que guardan una referencia a `atender`: se van antes que él.
  const QObjectList clientes = children();
  // children() is copied first, since each deleted child removes itself from the parent's list.
  // Cerrar has already deleted the notifier, which was a child too.
  qDeleteAll(clientes);
}

bool OyenteLocal::Escuchar() {
  // Una carpeta propia (0700) al lado: nadie puede conectarse antes de que el enchufe sea solo del
  // usuario, y recién entonces toma su nombre.
  QByteArray carpeta = d_->ruta + ".XXXXXX";
  sockaddr_un direccion;
  // The temporary path is 9 bytes longer than the final one (".XXXXXX" plus "/s"), so it sets the
  // real limit: 98 bytes where sun_path has 108. Checking before the unlink leaves the disk
  // untouched on failure.
  if (!Direccion(d_->ruta, direccion) || !Direccion(carpeta + "/s", direccion)) {
    d_->error = QStringLiteral("la ruta del enchufe es demasiado larga: ") + QFile::decodeName(d_->ruta);
    return false;
  }
  ::unlink(d_->ruta.constData());
  if (!::mkdtemp(carpeta.data())) {
    d_->error = TextoDelError("mkdtemp", errno);
    return false;
  }
  // mkdtemp has replaced the X's in place, so the address is filled again with the real folder
  // name; the length is the same and it still fits.
  Direccion(carpeta + "/s", direccion);
  const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  const char* fallo = nullptr;
  if (descriptor < 0) {
    fallo = "socket";
  } else if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&direccion), sizeof direccion) != 0) {
    fallo = "bind";
  } else if (::chmod(direccion.sun_path, S_IRWXU) != 0) {
    fallo = "chmod";
  } else if (::listen(descriptor, SOMAXCONN) != 0) {
    fallo = "listen";
  } else if (::rename(direccion.sun_path, d_->ruta.constData()) != 0) {
    fallo = "rename";
  }
  // Saved before the cleanup calls, which can overwrite errno. After a successful rename the
  // unlink finds nothing and only the folder is removed.
  const int numero = errno;
  ::unlink(direccion.sun_path);
  ::rmdir(carpeta.constData());
  if (fallo) {
    d_->error = TextoDelError(fallo, numero);
    if (descriptor >= 0) ::close(descriptor);
    return false;
  }
  d_->descriptor = descriptor;
  d_->aviso = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
  connect(d_->aviso, &QSocketNotifier::activated, this, [this] {
    for (;;) {
      const int cliente = ::accept4(d_->descriptor, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (cliente < 0 && errno == EINTR) continue;
      if (cliente < 0) return;  // no hay más (o faltan descriptores: se probará con la próxima)
      new Cliente(cliente, callado_, maximo_, atender_, this);
    }
  });
  return true;
}

void OyenteLocal::Cerrar() {
  // Without this return, a listener that is not open would unlink a file at that path that it did
  // not create.
  if (d_->descriptor < 0) return;
  delete d_->aviso;
  d_->aviso = nullptr;
  ::close(d_->descriptor);
  d_->descriptor = -1;
  ::unlink(d_->ruta.constData());
}

QString OyenteLocal::Error() const { return d_->error; }

QString OyenteLocal::Ruta() const { return QFile::decodeName(d_->ruta); }

// Blocks the caller until a newline, `maximo` bytes or the deadline. A full reply without a
// newline is still returned; any failure gives nullopt and discards what was read.
std::optional<QByteArray> PedirPorEnchufe(const QString& nombre, const QByteArray& pedido, const QDeadlineTimer& plazo,
                                          qsizetype maximo) {
  sockaddr_un direccion;
  if (!Direccion(RutaDe(nombre), direccion)) return std::nullopt;
  const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (descriptor < 0) return std::nullopt;
  const auto fuera = [descriptor] {
    ::close(descriptor);
    return std::nullopt;
  };
  // Un enchufe Unix conecta en el acto o no conecta (nadie escucha, o su cola está llena).
  if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&direccion), sizeof direccion) != 0) return fuera();
  if (::send(descriptor, pedido.constData(), static_cast<std::size_t>(pedido.size()), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(pedido.size())) {
    return fuera();
  }
  QByteArray respuesta;
  while (!respuesta.contains('\n') && respuesta.size() < maximo) {
    pollfd espera{descriptor, POLLIN, 0};
    const int listos = ::poll(&espera, 1, Restante(plazo));
    if (listos < 0 && errno == EINTR) continue;
    if (listos <= 0) return fuera();
    char parte[64];
    // Asks for no more than what is left: with maximo at 100 and 64 bytes read, at most 36.
    const ssize_t leidos = ::recv(
        descriptor, parte, std::min<std::size_t>(sizeof parte, static_cast<std::size_t>(maximo - respuesta.size())), 0);
    if (leidos < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (leidos <= 0) return fuera();
    respuesta.append(parte, leidos);
  }
  ::close(descriptor);
  return respuesta;
}
