// SPDX-License-Identifier: GPL-3.0-or-later
#include "copia_unica_qt.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include "diagnostico.h"
#include "sistema.h"

namespace {

constexpr char kPedido[] = "mostrar\n";
constexpr char kRespuesta[] = "mostrada";
constexpr qint64 kLineaMaxima = 64;

int Restante(const QDeadlineTimer& plazo) { return static_cast<int>(std::max<qint64>(plazo.remainingTime(), 0)); }

}  // namespace

CopiaUnicaQt::CopiaUnicaQt(QObject* parent) : CopiaUnicaQt(Plazos{}, parent) {}

CopiaUnicaQt::CopiaUnicaQt(const Plazos& plazos, QObject* parent) : QObject(parent), plazos_(plazos) {}

// El servidor se cierra con su padre; el candado se suelta (y se borra) aquí.
CopiaUnicaQt::~CopiaUnicaQt() = default;

QString CopiaUnicaQt::NombreDelEnchufe(const QString& directorio) {
  // La ruta verdadera: por un enlace o con «..» se llega a la misma carpeta, y son los mismos archivos.
  const QFileInfo info(directorio);
  QString ruta = info.canonicalFilePath();
  if (ruta.isEmpty()) ruta = QDir::cleanPath(info.absoluteFilePath());
  if (kMayusculasEnRutas == Qt::CaseInsensitive) ruta = ruta.toCaseFolded();
  const QByteArray resumen = QCryptographicHash::hash(ruta.toUtf8(), QCryptographicHash::Sha256).toHex();
  return QStringLiteral("cronotasa-") + QString::fromLatin1(resumen.left(32));
}

QString CopiaUnicaQt::Candado() const { return candado_ && candado_->isLocked() ? candado_->fileName() : QString(); }

CopiaUnica::Resultado CopiaUnicaQt::Ocupar(const std::string& directorio) {
  const QString carpeta = QString::fromStdString(directorio);
  nombre_ = NombreDelEnchufe(carpeta);
  const QDeadlineTimer plazo(plazos_.respuesta);
  // Cada vuelta prueba primero el candado: la otra pudo haber terminado, aun después del plazo.
  for (;;) {
    if (TomarCandado(carpeta)) {
      Escuchar();
      return Resultado::Primera;
    }
    if (plazo.hasExpired()) return Resultado::NoResponde;
    if (PedirQueSeMuestre(plazo)) return Resultado::Entregada;
    // No contestó: todavía no escucha (está arrancando), está terminando, o está detenida.
    QThread::msleep(static_cast<unsigned long>(std::min<qint64>(plazos_.reintento.count(), Restante(plazo))));
  }
}

bool CopiaUnicaQt::TomarCandado(const QString& carpeta) {
  const auto tomar = [this](const QString& ruta) {
    candado_ = std::make_unique<QLockFile>(ruta);
    // Nunca vence por edad: una copia abierta días sigue siendo la primera. Uno cuyo dueño ya no
    // corre (SIGKILL, un corte de luz) sí se da por libre y se reemplaza.
    candado_->setStaleLockTime(0);
    return candado_->tryLock(0);
  };
  if (tomar(QDir(carpeta).filePath(QStringLiteral("cronotasa.lock")))) return true;
  if (candado_->error() == QLockFile::LockFailedError) return false;
  // En la carpeta no se puede escribir (o no está, y el arranque dirá por qué): el candado va a la
  // carpeta temporal, con el nombre del enchufe, así las copias de esa carpeta igual se encuentran.
  qCWarning(lcCopia) << "no se pudo crear el candado en" << carpeta << "; se usa la carpeta temporal";
  if (tomar(QDir::temp().filePath(nombre_ + QStringLiteral(".lock")))) return true;
  if (candado_->error() == QLockFile::LockFailedError) return false;
  qCWarning(lcCopia) << "tampoco en la carpeta temporal: esta copia sigue sin candado";
  candado_.reset();
  return true;
}

bool CopiaUnicaQt::PedirQueSeMuestre(const QDeadlineTimer& plazo) {
  QLocalSocket enchufe;
  enchufe.connectToServer(nombre_);
  // Aun detenida, la primera tiene el enchufe abierto y el sistema conecta: si no se pudo, nadie
  // escucha ahí todavía, o ya no.
  if (!enchufe.waitForConnected(Restante(plazo))) return false;
  enchufe.write(kPedido);
  QByteArray respuesta;
  while (!respuesta.contains('\n') && respuesta.size() < kLineaMaxima) {
    // Sin respuesta en el plazo, o cortó sin contestar (está terminando).
    if (enchufe.bytesAvailable() == 0 && !enchufe.waitForReadyRead(Restante(plazo))) return false;
    respuesta += enchufe.read(kLineaMaxima);
  }
  return respuesta.trimmed() == kRespuesta;
}

void CopiaUnicaQt::Escuchar() {
  servidor_ = new QLocalServer(this);
  servidor_->setSocketOptions(QLocalServer::UserAccessOption);
  // Con el candado tomado, un enchufe de ese nombre es de una copia que murió.
  QLocalServer::removeServer(nombre_);
  if (!servidor_->listen(nombre_)) {
    qCWarning(lcCopia) << "no se pudo escuchar en" << nombre_ << ":" << servidor_->errorString();
    return;
  }
  qCDebug(lcCopia) << "primera copia; candado" << Candado() << "enchufe" << servidor_->fullServerName();
  connect(servidor_, &QLocalServer::newConnection, this, &CopiaUnicaQt::Atender);
  // Terminando, ya no se atiende: la que llegue entonces no espera una respuesta que no vendrá, y
  // toma la carpeta en cuanto esta la suelta.
  connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, servidor_, &QLocalServer::close);
}

void CopiaUnicaQt::Atender() {
  while (QLocalSocket* cliente = servidor_->nextPendingConnection()) {
    connect(cliente, &QLocalSocket::disconnected, cliente, &QObject::deleteLater);
    connect(cliente, &QLocalSocket::readyRead, this, [this, cliente] { Leer(cliente); });
    if (cliente->bytesAvailable() > 0) Leer(cliente);
    // Quien se conecta y no pide nada no queda abierto para siempre.
    QTimer::singleShot(plazos_.callado, cliente, [cliente] {
      cliente->abort();
      cliente->deleteLater();
    });
  }
}

void CopiaUnicaQt::Leer(QLocalSocket* cliente) {
  if (!cliente->canReadLine()) {
    if (cliente->bytesAvailable() > kLineaMaxima) cliente->disconnectFromServer();
    return;
  }
  const QByteArray linea = cliente->readLine(kLineaMaxima);
  if (linea == kPedido) {
    qCDebug(lcCopia) << "otra copia pide la ventana";
    emit MostrarPedido();
    cliente->write(kRespuesta);
    cliente->write("\n");
    cliente->flush();
  }
  cliente->disconnectFromServer();
}
