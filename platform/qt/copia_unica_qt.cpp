// SPDX-License-Identifier: GPL-3.0-or-later
#include "copia_unica_qt.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

#include "diagnostico.h"
#include "enchufe_local.h"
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
  // Aun detenida, la primera tiene el enchufe abierto y el sistema conecta: si no se pudo, nadie
  // escucha ahí todavía, o ya no. Sin respuesta en el plazo, o cortó sin contestar: está terminando.
  const auto respuesta = PedirPorEnchufe(nombre_, kPedido, plazo, kLineaMaxima);
  return respuesta && respuesta->trimmed() == kRespuesta;
}

void CopiaUnicaQt::Escuchar() {
  // Quien se conecta y no pide nada, o pide otra cosa, no queda abierto y no hace nada.
  oyente_ = new OyenteLocal(
      nombre_, plazos_.callado, kLineaMaxima,
      [this](const QByteArray& linea) {
        if (linea != kPedido) return QByteArray();
        qCDebug(lcCopia) << "otra copia pide la ventana";
        emit MostrarPedido();
        return QByteArray(kRespuesta) + '\n';
      },
      this);
  // Con el candado tomado, un enchufe de ese nombre es de una copia que murió: se reemplaza.
  if (!oyente_->Escuchar()) {
    qCWarning(lcCopia) << "no se pudo escuchar en" << nombre_ << ":" << oyente_->Error();
    return;
  }
  qCDebug(lcCopia) << "primera copia; candado" << Candado() << "enchufe" << oyente_->Ruta();
  // Terminando, ya no se atiende: la que llegue entonces no espera una respuesta que no vendrá, y
  // toma la carpeta en cuanto esta la suelta.
  connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, oyente_,
          [oyente = oyente_] { oyente->Cerrar(); });
}
