// SPDX-License-Identifier: GPL-3.0-or-later
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <algorithm>

#include "enchufe_local.h"

namespace {

// Offers a one-line request and reply over QLocalServer and QLocalSocket. The listening side runs
// on events: a client's line goes to atender_, the reply is written and the connection closed. The
// asking side blocks, spending a single deadline across connecting and reading. Restante needs a
// finite deadline, since one that never expires reports -1 and becomes 0.
int Restante(const QDeadlineTimer& plazo) { return static_cast<int>(std::max<qint64>(plazo.remainingTime(), 0)); }

}  // namespace

struct OyenteLocal::Datos {
  // Null until Escuchar runs; the server is owned by its QObject parent, not by Datos.
  QLocalServer* servidor = nullptr;
};

OyenteLocal::OyenteLocal(const QString& nombre, std::chrono::milliseconds callado, qsizetype maximo, Atender atender,
                         QObject* parent)
    : QObject(parent),
      nombre_(nombre),
      callado_(callado),
      maximo_(maximo),
      atender_(std::move(atender)),
      d_(new Datos) {}

OyenteLocal::~OyenteLocal() = default;

bool OyenteLocal::Escuchar() {
  d_->servidor = new QLocalServer(this);
  d_->servidor->setSocketOptions(QLocalServer::UserAccessOption);
  QLocalServer::removeServer(nombre_);
  // The server is kept after a failure so that Error() can still give the reason.
  if (!d_->servidor->listen(nombre_)) return false;
  connect(d_->servidor, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* cliente = d_->servidor->nextPendingConnection()) {
      connect(cliente, &QLocalSocket::disconnected, cliente, &QObject::deleteLater);
      const auto leer = [this, cliente] {
        if (!cliente->canReadLine()) {
          // An unfinished line waits for more data: with a maximum of 64, 64 bytes still wait and
          // 65 disconnect.
          if (cliente->bytesAvailable() > maximo_) cliente->disconnectFromServer();
          return;
        }
        const QByteArray respuesta = atender_(cliente->readLine(maximo_));
        if (!respuesta.isEmpty()) {
          cliente->write(respuesta);
          cliente->flush();
        }
        cliente->disconnectFromServer();
      };
      connect(cliente, &QLocalSocket::readyRead, this, leer);
      // Data that arrived before the connect above may not signal again, so it is read now.
      if (cliente->bytesAvailable() > 0) leer();
      QTimer::singleShot(callado_, cliente, [cliente] {
        cliente->abort();
        cliente->deleteLater();
      });
    }
  });
  return true;
}

void OyenteLocal::Cerrar() {
  if (d_->servidor) d_->servidor->close();
}

QString OyenteLocal::Error() const { return d_->servidor ? d_->servidor->errorString() : QString(); }

QString OyenteLocal::Ruta() const { return d_->servidor ? d_->servidor->fullServerName() : QString(); }

std::optional<QByteArray> PedirPorEnchufe(const QString& nombre, const QByteArray& pedido, const QDeadlineTimer& plazo,
                                          qsizetype maximo) {
  QLocalSocket enchufe;
  enchufe.connectToServer(nombre);
  if (!enchufe.waitForConnected(Restante(plazo))) return std::nullopt;
  enchufe.write(pedido);
  QByteArray respuesta;
  while (!respuesta.contains('\n') && respuesta.size() < maximo) {
    // Buffered bytes are read without waiting; a timeout or a disconnection discards any partial
    // reply.
    if (enchufe.bytesAvailable() == 0 && !enchufe.waitForReadyRead(Restante(plazo))) return std::nullopt;
    respuesta += enchufe.read(maximo);
  }
  return respuesta;
}
