// SPDX-License-Identifier: GPL-3.0-or-later
#include "disco_con_diagnostico.h"

#include "diagnostico.h"

namespace {

const char* Texto(const std::string& texto) { return texto.c_str(); }

// Una escritura: en debug si salió bien, como advertencia con el motivo si no.
std::optional<std::string> Contar(const char* que, const std::string& ruta, std::optional<std::string> motivo) {
  if (motivo) {
    qCWarning(lcRegistro, "%s %s falló: %s", que, Texto(ruta), Texto(*motivo));
  } else {
    qCDebug(lcRegistro, "%s %s", que, Texto(ruta));
  }
  return motivo;
}

}  // namespace

bool DiscoConDiagnostico::Existe(const std::string& ruta) { return disco_.Existe(ruta); }

LecturaArchivo DiscoConDiagnostico::Leer(const std::string& ruta) {
  LecturaArchivo lectura = disco_.Leer(ruta);
  switch (lectura.resultado) {
    case LecturaArchivo::Resultado::Leido:
      qCDebug(lcRegistro, "leídos %zu bytes de %s", lectura.contenido.size(), Texto(ruta));
      break;
    case LecturaArchivo::Resultado::NoExiste: qCDebug(lcRegistro, "no existe %s", Texto(ruta)); break;
    case LecturaArchivo::Resultado::Error:
      qCWarning(lcRegistro, "no se pudo leer %s: %s", Texto(ruta), Texto(lectura.motivo));
      break;
  }
  return lectura;
}

std::optional<std::string> DiscoConDiagnostico::AgregarLinea(const std::string& ruta, std::string_view linea) {
  return Contar("agregar una línea a", ruta, disco_.AgregarLinea(ruta, linea));
}

std::optional<std::string> DiscoConDiagnostico::Reemplazar(const std::string& ruta, std::string_view contenido) {
  return Contar("reemplazar", ruta, disco_.Reemplazar(ruta, contenido));
}

bool DiscoConDiagnostico::PuedeEscribirEn(const std::string& directorio) {
  const bool puede = disco_.PuedeEscribirEn(directorio);
  qCDebug(lcRegistro, "%s %s", puede ? "se puede escribir en" : "no se puede escribir en", Texto(directorio));
  return puede;
}

std::optional<std::string> DiscoConDiagnostico::CrearDirectorio(const std::string& directorio) {
  return Contar("crear la carpeta", directorio, disco_.CrearDirectorio(directorio));
}
