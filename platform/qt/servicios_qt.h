// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include "arranque.h"
#include "puertos.h"

class RelojQt final : public Reloj {
 public:
  FechaHora Ahora() override;
  std::chrono::milliseconds Monotono() override;
};

// El temporizador tmrTiempo de la ventana: QTimer preciso de 1000 ms.
class TemporizadorQt final : public Temporizador {
 public:
  explicit TemporizadorQt(QTimer& tmrTiempo);
  void Iniciar() override { tmrTiempo_.start(); }
  void Detener() override { tmrTiempo_.stop(); }
  bool EstaActivo() const override { return tmrTiempo_.isActive(); }

 private:
  QTimer& tmrTiempo_;
};

// Terminar con el bucle de eventos corriendo lo termina; antes (durante las preguntas del arranque,
// cuando quit() no hace nada) queda pedido, y Terminando avisa para cerrar los cuadros abiertos.
class ProgramaQt final : public QObject, public Programa {
  Q_OBJECT

 public:
  void Terminar() override;
  bool TerminacionPedida() const override { return pedida_; }

 signals:
  void Terminando();

 private:
  bool pedida_ = false;
};

// Una ruta de directorio con separadores nativos y sin separador final salvo en la raíz.
std::string RutaNativa(const QString& ruta);

// Si el directorio es, de verdad (siguiendo enlaces), alguno de los de instalación.
bool EsCarpetaDeInstalacion(const QString& directorio, const QStringList& instaladas);

// El directorio del archivo del programa, con separadores nativos y sin separador final salvo en la
// raíz; el de datos del usuario, por si aquel no se puede escribir; y si es el programa instalado.
Directorios DirectoriosDelPrograma();
