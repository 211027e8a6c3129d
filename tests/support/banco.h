// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// La ventana principal real sobre puertos falsos, con sus archivos en un directorio temporal.

#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>
#include <string>

#include "arranque.h"
#include "disco_del_sistema.h"
#include "estado.h"
#include "fakes.h"
#include "frm_main.h"
#include "puertos.h"
#include "regional_qt.h"
#include "temporizador_qt.h"

struct Banco {
  QTemporaryDir directorio;
  EstadoSesion estado;
  MarcadoFalso marcado;
  DialogosGrabados dialogos;
  RelojFalso reloj;
  RegionalQt regional{QLocale(QLocale::Spanish, QLocale::Argentina)};
  DiscoDelSistema disco;
  ProgramaFalso programa;
  std::unique_ptr<frmMain> ventana;
  std::unique_ptr<TemporizadorQt> temporizador;
  std::unique_ptr<Puertos> puertos;

  // Por omisión hay net.cfg con precios y un activity.log vacío, como en un uso normal.
  explicit Banco(bool conTarifa = true, bool conRegistro = true) {
    reloj.ahora = CrearFechaHora(2024, 5, 10, 17, 17, 25);
    if (conTarifa) Escribir("net.cfg", "0.0125,0.0118\r\n");
    if (conRegistro) Escribir("activity.log", "");
    ventana = std::make_unique<frmMain>(estado);
    temporizador = std::make_unique<TemporizadorQt>(ventana->Temporizador());
    puertos = std::make_unique<Puertos>(Puertos{marcado, *temporizador, dialogos, reloj, regional, disco, programa});
    ventana->Usar(*puertos);
  }

  ~Banco() {
    puertos.reset();
    temporizador.reset();
    ventana.reset();
  }

  // La carga y la primera aparición, como en el programa.
  void Arrancar() {
    ventana->Cargar(Directorios{directorio.path().toStdString(), std::string()});
    ventana->show();
  }

  QString Ruta(const QString& nombre) const { return directorio.filePath(nombre); }

  void Escribir(const QString& nombre, const QByteArray& contenido) const {
    QFile archivo(Ruta(nombre));
    if (archivo.open(QIODevice::WriteOnly | QIODevice::Truncate)) archivo.write(contenido);
  }

  QByteArray Leer(const QString& nombre) const {
    QFile archivo(Ruta(nombre));
    return archivo.open(QIODevice::ReadOnly) ? archivo.readAll() : QByteArray();
  }

  QLabel* Etiqueta(const char* nombre) const { return ventana->findChild<QLabel*>(QLatin1String(nombre)); }

  void Clic(const char* nombre) const { QTest::mouseClick(Etiqueta(nombre), Qt::LeftButton); }

  // Un segundo del reloj falso y, si tmrTiempo corre, el pulso que le corresponde.
  void Pulsos(int cuantos) {
    for (int i = 0; i < cuantos; ++i) {
      reloj.Avanzar(std::chrono::milliseconds(1000));
      if (ventana->Temporizador().isActive()) QMetaObject::invokeMethod(&ventana->Temporizador(), "timeout");
    }
  }
};
