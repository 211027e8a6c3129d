// SPDX-License-Identifier: GPL-3.0-or-later
// El gráfico del programa con Qt compartido: Qt Charts (y el OpenGL que arrastra) no se carga al
// arrancar sino la primera vez que se abre el gráfico, desde la biblioteca del gráfico, que se busca
// junto al programa (la carpeta de la compilación, una copia portátil) y después donde la instala
// `cmake --install` o el paquete. Queda cargada hasta el final: sus ventanas pueden seguir abiertas.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <string>

#include "abrir_grafico.h"
#include "grafico.h"
#include "puertos.h"

namespace {

using Abridor = QWidget* (*)(Puertos&, const std::string&);

// Si no se pudo, la ruta que se buscó: la de junto al programa si está y no sirve, si no la de la
// instalación.
Abridor CargarAbridor(QString& buscada, bool& existe) {
  static Abridor abridor = nullptr;
  if (abridor) return abridor;
  const QDir programa(QCoreApplication::applicationDirPath());
  for (const QString& ruta : {programa.filePath(QStringLiteral(CRONOTASA_GRAFICO_ARCHIVO)),
                              programa.filePath(QStringLiteral(CRONOTASA_GRAFICO_INSTALADO))}) {
    auto* biblioteca = new QLibrary(QDir::cleanPath(ruta));
    if (biblioteca->load()) {
      abridor = reinterpret_cast<Abridor>(biblioteca->resolve("CronotasaAbrirVentanaDelGrafico"));
      if (abridor) return abridor;  // la biblioteca no se descarga ni se libera
    }
    if (biblioteca->isLoaded()) biblioteca->unload();
    delete biblioteca;
    buscada = QDir::toNativeSeparators(QDir::cleanPath(ruta));
    existe = QFileInfo::exists(QDir::cleanPath(ruta));
    if (existe) break;
  }
  return nullptr;
}

}  // namespace

bool HayGrafico() { return true; }

QWidget* AbrirVentanaDelGrafico(Puertos& puertos, const std::string& rutaRegistro) {
  QString buscada;
  bool existe = false;
  if (const Abridor abrir = CargarAbridor(buscada, existe)) return abrir(puertos, rutaRegistro);
  puertos.dialogos.MostrarMensaje(AvisoGraficoNoDisponible(buscada.toStdString(), existe), Botones::Aceptar,
                                  Icono::Exclamacion, "Cronotasa");
  return nullptr;
}
