// SPDX-License-Identifier: GPL-3.0-or-later
#include "opcional.h"

#include <optional>

#include "puertos.h"
#include "texto_archivo.h"

// Reads, checks and edits small hand-written settings files. LeerOpcional turns a disk read into a
// state plus either the text or a problem, and EditarOpcional starts from that result. The edit
// loop shows the text with LF, converts the answer to CR LF, checks it and replaces the file,
// going back to the dialog while the text is too long or has errors. Line splitting, trimming and
// error wording are separate helpers that keep no state.
LecturaOpcional LeerOpcional(Disco& disco, const std::string& ruta, std::string_view nombre) {
  LecturaOpcional lectura;
  LecturaArchivo archivo = disco.Leer(ruta, kMaximoOpcional);
  switch (archivo.resultado) {
    // A missing file is a normal case: the defaults already say Falta, with no problem text to
    // show.
    case LecturaArchivo::Resultado::NoExiste: return lectura;
    case LecturaArchivo::Resultado::Leido: break;
    case LecturaArchivo::Resultado::Error:
    case LecturaArchivo::Resultado::DemasiadoGrande:
      lectura.estado = LecturaOpcional::Estado::Ilegible;
      lectura.problema = std::string(nombre) + " no se puede leer: " +
                         (archivo.motivo.empty() ? std::string("error desconocido") : archivo.motivo);
      return lectura;
  }
  // A cut file is refused whole, since its first part could pass for a complete one. A file of
  // exactly 8192 bytes is still accepted.
  if (archivo.cortado) {
    lectura.estado = LecturaOpcional::Estado::Ilegible;
    lectura.problema =
        std::string(nombre) + " es demasiado grande: mide más de " + std::to_string(kMaximoOpcional / 1024) + " KiB";
    return lectura;
  }
  std::string_view texto = archivo.contenido;
  SaltarMarcaUtf8(texto);
  lectura.estado = LecturaOpcional::Estado::Leido;
  lectura.texto = std::string(texto);
  return lectura;
}

// The views point into the caller's text, which must outlive them. "a\r\n\nb\n" gives "a", "" and
// "b": inner empty lines stay, so positions match line numbers, and the final LF adds no extra
// line. Empty text gives an empty list.
std::vector<std::string_view> PartirLineas(std::string_view texto) {
  std::vector<std::string_view> lineas;
  while (!texto.empty()) {
    const std::size_t fin = texto.find('\n');
    std::string_view linea = texto.substr(0, fin);
    if (!linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
    lineas.push_back(linea);
    if (fin == std::string_view::npos) break;
    texto.remove_prefix(fin + 1);
  }
  return lineas;
}

std::string_view Recortar(std::string_view texto) {
  while (!texto.empty() && (EsBlanco(texto.front()) || texto.front() == '\r')) texto.remove_prefix(1);
  while (!texto.empty() && (EsBlanco(texto.back()) || texto.back() == '\r')) texto.remove_suffix(1);
  return texto;
}

// Trimming comes first, so an indented "  # nota" counts as a comment too. A '#' after other
// characters does not.
bool LineaSinDatos(std::string_view linea) {
  linea = Recortar(linea);
  return linea.empty() || linea.front() == '#';
}

// An empty list gives an empty string, which AvisarSiNoVale takes as "no problem". Eleven errors
// give eight lines and then "y 3 líneas más con errores".
std::string TextoErrores(std::string_view nombre, const std::vector<ErrorDeLinea>& errores) {
  // Un archivo que no es de este formato daría una línea por renglón: bastan las primeras.
  constexpr std::size_t kMostrados = 8;
  std::string texto;
  for (std::size_t i = 0; i < errores.size() && i < kMostrados; ++i) {
    if (!texto.empty()) texto += '\n';
    texto += std::string(nombre) + ", línea " + std::to_string(errores[i].linea) + ": " + errores[i].texto;
  }
  if (errores.size() > kMostrados) {
    const std::size_t resto = errores.size() - kMostrados;
    texto += "\ny " + std::to_string(resto) + (resto == 1 ? " línea más con errores" : " líneas más con errores");
  }
  return texto;
}

std::string ConFinesCrLf(std::string_view texto) {
  std::string salida;
  for (const std::string_view linea : PartirLineas(texto)) {
    salida += linea;
    salida += "\r\n";
  }
  return salida;
}

namespace {

// En el cuadro se edita con LF, como en cualquier caja de texto.
std::string ConFinesLf(std::string_view texto) {
  std::string salida;
  for (const std::string_view linea : PartirLineas(texto)) {
    salida += linea;
    salida += '\n';
  }
  return salida;
}

}  // namespace

std::optional<std::string> EditarOpcional(Puertos& puertos, const EdicionOpcional& edicion) {
  const LecturaOpcional actual = LeerOpcional(puertos.disco, edicion.ruta, edicion.nombre);
  std::string texto = actual.estado == LecturaOpcional::Estado::Leido ? ConFinesLf(actual.texto) : edicion.ejemplo;
  std::string explicacion = edicion.explicacion;
  if (actual.estado == LecturaOpcional::Estado::Ilegible) {
    explicacion = actual.problema + ". Si acepta, se reemplaza por lo que escriba aquí.\n\n" + explicacion;
  }
  for (;;) {
    // Asked before each dialog and again after it, because termination can be requested while the
    // dialog is open. Even accepted text is then dropped without saving.
    if (puertos.programa.TerminacionPedida()) return std::nullopt;
    const auto escrito = puertos.dialogos.EditarTexto(edicion.titulo, explicacion, texto);
    if (puertos.programa.TerminacionPedida() || !escrito) return std::nullopt;
    texto = *escrito;
    const std::string guardado = ConFinesCrLf(texto);
    // Measured after the conversion, because each line gains a CR: 8000 bytes with 200 LF line
    // ends become 8200 and are refused. Otherwise LeerOpcional would reject the saved file on the
    // next read.
    if (guardado.size() > kMaximoOpcional) {
      puertos.dialogos.MostrarMensaje("El texto es demasiado largo para " + edicion.nombre + ": pasa de " +
                                          std::to_string(kMaximoOpcional / 1024) + " KiB.",
                                      Botones::Aceptar, Icono::Exclamacion, edicion.titulo);
      continue;
    }
    // The check sees exactly the text that will be saved. The pointer is called directly, so each
    // EdicionOpcional must set revisar.
    const std::vector<ErrorDeLinea> errores = edicion.revisar(guardado);
    if (!errores.empty()) {
      // Se dice qué está mal y se vuelve al cuadro con lo escrito, para corregirlo.
      puertos.dialogos.MostrarMensaje(TextoErrores(edicion.nombre, errores), Botones::Aceptar, Icono::Exclamacion,
                                      edicion.titulo);
      continue;
    }
    // A value here is the reason for a failure. Returning nothing then makes the caller keep the
    // settings it already has.
    if (const auto motivo = puertos.disco.Reemplazar(edicion.ruta, guardado)) {
      puertos.dialogos.MostrarMensaje(
          "No se pudo guardar " + edicion.ruta + ": " + *motivo + ". Sigue valiendo lo de antes.", Botones::Aceptar,
          Icono::Exclamacion, edicion.titulo);
      return std::nullopt;
    }
    return guardado;
  }
}
