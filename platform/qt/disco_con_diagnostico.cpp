// SPDX-License-Identifier: GPL-3.0-or-later
#include "disco_con_diagnostico.h"

#include "diagnostico.h"

namespace {

// Puts a log in front of another Disco: operations go to disco_, their outcome is written to
// lcRegistro, and the result is returned unchanged. Existe is passed on without a log entry.
// Contar serves the operations that return an optional failure reason, and ContarLectura the two
// kinds of read. The wrapped Disco is held by reference, so it must outlive this object.
const char* Texto(const std::string& texto) { return texto.c_str(); }

// Una escritura: en debug si salió bien, como advertencia con el motivo si no.
std::optional<std::string> Contar(const char* que, const std::string& ruta, std::optional<std::string> motivo) {
  if (motivo) {
    qCWarning(lcRegistro, "%s %s falló: %s", que, Texto(ruta), Texto(*motivo));
  } else {
    qCDebug(lcRegistro, "%s %s", que, Texto(ruta));
  }
  // Handing the reason back lets callers log and return in one expression; an empty optional means
  // success.
  return motivo;
}

}  // namespace

bool DiscoConDiagnostico::Existe(const std::string& ruta) { return disco_.Existe(ruta); }

namespace {

// The byte count comes separately because a read by parts delivers its data to the receiver, not
// in the result.
void ContarLectura(const LecturaArchivo& lectura, const std::string& ruta, std::uint64_t bytes, std::uint64_t maximo) {
  switch (lectura.resultado) {
    case LecturaArchivo::Resultado::Leido:
      qCDebug(lcRegistro, "leídos %llu bytes de %s%s", static_cast<unsigned long long>(bytes), Texto(ruta),
              lectura.cortado ? " (sigue más allá)" : "");
      break;
    // A missing file is logged as debug, not as a warning like the two failures below.
    case LecturaArchivo::Resultado::NoExiste: qCDebug(lcRegistro, "no existe %s", Texto(ruta)); break;
    case LecturaArchivo::Resultado::Error:
      qCWarning(lcRegistro, "no se pudo leer %s: %s", Texto(ruta), Texto(lectura.motivo));
      break;
    case LecturaArchivo::Resultado::DemasiadoGrande:
      qCWarning(lcRegistro, "no se leyó %s: mide más de %llu bytes", Texto(ruta),
                static_cast<unsigned long long>(maximo));
      break;
  }
}

// Cuenta los bytes que pasan hacia el receptor de verdad.
class ReceptorContado final : public ReceptorDeArchivo {
 public:
  explicit ReceptorContado(ReceptorDeArchivo& receptor) : receptor_(receptor) {}
  // The announced size is passed on but not added: bytes_ counts only what arrives through
  // Recibir.
  void Tamanio(std::uint64_t bytes) override { receptor_.Tamanio(bytes); }
  void Recibir(std::string_view parte) override {
    // Parts of 4096 and 100 bytes leave the count at 4196.
    bytes_ += parte.size();
    receptor_.Recibir(parte);
  }
  std::uint64_t Bytes() const { return bytes_; }

 private:
  ReceptorDeArchivo& receptor_;
  std::uint64_t bytes_ = 0;
};

}  // namespace

LecturaArchivo DiscoConDiagnostico::Leer(const std::string& ruta, std::size_t maximo) {
  LecturaArchivo lectura = disco_.Leer(ruta, maximo);
  ContarLectura(lectura, ruta, lectura.contenido.size(), maximo);
  return lectura;
}

LecturaArchivo DiscoConDiagnostico::LeerPorPartes(const std::string& ruta, std::uint64_t maximo,
                                                  ReceptorDeArchivo& receptor) {
  ReceptorContado contado(receptor);
  LecturaArchivo lectura = disco_.LeerPorPartes(ruta, maximo, contado);
  // The count is complete only once LeerPorPartes has returned, so it is logged after the call.
  ContarLectura(lectura, ruta, contado.Bytes(), maximo);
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
  // Both answers are debug messages: a folder that can't be written to is a result here, not a
  // failed operation.
  qCDebug(lcRegistro, "%s %s", puede ? "se puede escribir en" : "no se puede escribir en", Texto(directorio));
  return puede;
}

std::optional<std::string> DiscoConDiagnostico::CrearDirectorio(const std::string& directorio) {
  return Contar("crear la carpeta", directorio, disco_.CrearDirectorio(directorio));
}
