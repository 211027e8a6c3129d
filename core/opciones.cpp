// SPDX-License-Identifier: GPL-3.0-or-later
#include "opciones.h"

#include <array>
#include <chrono>

#include "estado.h"
#include "grafico.h"
#include "horario.h"
#include "limite.h"
#include "opcional.h"
#include "puertos.h"
#include "registro.h"
#include "resumen.h"

namespace {

// Brings the schedule and spending limit files into the session, lets the user edit them, and
// words the resulting figures for the menu. Loading and editing follow the same path: LeerOpcional
// or EditarOpcional supplies text, LeerTextoHorario or LeerTextoLimite parses it, and the result
// replaces the one in EstadoSesion. CifrasAntesDeMarcar then reads those values together with the
// tariff, the clock and the activity log, without changing the session.
constexpr const char* kTitulo = "Cronotasa";
constexpr const char* kHorario = "horario.cfg";
constexpr const char* kLimite = "limite.cfg";

// El problema de un archivo opcional, o nada si se puede usar; `leer` devuelve sus errores.
template <typename Leer>
void AvisarSiNoVale(Puertos& puertos, const LecturaOpcional& lectura, const char* nombre, const std::string& efecto,
                    Leer leer) {
  // Stays empty for a missing file and for one that parses without errors, and then no dialog
  // appears. An unreadable file brings its own problem text, so the parser is not called for it.
  std::string problema;
  if (lectura.estado == LecturaOpcional::Estado::Ilegible) {
    problema = lectura.problema;
  } else if (lectura.estado == LecturaOpcional::Estado::Leido) {
    problema = TextoErrores(nombre, leer(lectura.texto));
  }
  if (problema.empty()) return;
  puertos.dialogos.MostrarMensaje(problema + "\n\n" + efecto, Botones::Aceptar, Icono::Exclamacion, kTitulo);
}

// The month must be between 1 and 12, because it is used directly as an index: December is 12 and
// takes entry 11.
const char* NombreDelMes(std::chrono::month mes) {
  static constexpr std::array<const char*, 12> kMeses = {"enero",      "febrero", "marzo",     "abril",
                                                         "mayo",       "junio",   "julio",     "agosto",
                                                         "septiembre", "octubre", "noviembre", "diciembre"};
  return kMeses[static_cast<unsigned>(mes) - 1];
}

}  // namespace

void CargarOpciones(EstadoSesion& estado, Puertos& puertos) {
  const LecturaOpcional horario = LeerOpcional(puertos.disco, estado.strRutaHorario, kHorario);
  // Stored before the warning, so the session already holds the parsed result while the modal
  // dialog is open. With a missing or unreadable file, the schedule keeps the value it had.
  if (horario.estado == LecturaOpcional::Estado::Leido) estado.horario = LeerTextoHorario(horario.texto).horario;
  AvisarSiNoVale(puertos, horario, kHorario,
                 "Mientras horario.cfg tenga errores, todos los minutos se cobran al precio de la hora alta.",
                 [](const std::string& texto) { return LeerTextoHorario(texto).errores; });
  // Termination can be requested while the warning is open. The second file is then not read, so
  // no further dialog holds up the exit.
  if (puertos.programa.TerminacionPedida()) return;

  const LecturaOpcional limite = LeerOpcional(puertos.disco, estado.strRutaLimite, kLimite);
  if (limite.estado == LecturaOpcional::Estado::Leido) estado.limite = LeerTextoLimite(limite.texto).limite;
  AvisarSiNoVale(puertos, limite, kLimite, "Mientras limite.cfg tenga errores, no hay límite de gasto.",
                 [](const std::string& texto) { return LeerTextoLimite(texto).errores; });
}

void EditarHorario(EstadoSesion& estado, Puertos& puertos) {
  // Una conexión medida se cobra entera con el horario con que empezó.
  if (puertos.temporizador.EstaActivo()) return;
  // The values are matched by position, so their order must follow the fields of EdicionOpcional.
  // Four of them are strings in a row, and swapping two would still compile.
  const EdicionOpcional edicion{
      estado.strRutaHorario,
      kHorario,
      "Horario de hora baja",
      "Una franja de hora baja por línea, como «lun-vie 22:00-08:00», o un día entero, como «feriado "
      "2026-12-25». Las líneas que empiezan con # no cuentan. Los minutos fuera de las franjas se cobran al "
      "precio de la hora alta.",
      kEjemploHorario,
      RevisarHorario};
  // The returned text has passed RevisarHorario and is already on disk, so session and file change
  // together. On cancel or a failed save nothing is returned and the current schedule stays.
  if (const auto guardado = EditarOpcional(puertos, edicion)) estado.horario = LeerTextoHorario(*guardado).horario;
}

void EditarLimite(EstadoSesion& estado, Puertos& puertos) {
  // The same guard as in EditarHorario: while a connection is being measured, the call returns
  // without opening a dialog.
  if (puertos.temporizador.EstaActivo()) return;
  const EdicionOpcional edicion{
      estado.strRutaLimite,
      kLimite,
      "Límite de gasto",
      "El límite de gasto del mes en una línea: el importe con punto decimal, una coma y qué hacer al "
      "llegar, avisar o cortar, como «20.00,cortar». Sin esa línea, o en cero, no hay límite.",
      kEjemploLimite,
      RevisarLimite};
  if (const auto guardado = EditarOpcional(puertos, edicion)) estado.limite = LeerTextoLimite(*guardado).limite;
}

std::vector<std::string> CifrasAntesDeMarcar(const EstadoSesion& estado, Puertos& puertos) {
  const Regional& regional = puertos.regional;
  // One clock reading serves the price, the day and the month, so the lines agree with each other
  // even when midnight passes during the call.
  const FechaHora ahora = puertos.reloj.Ahora();
  std::vector<std::string> lineas;

  const Tarifa& tarifa = estado.tarifa;
  // Without time bands there is a single price, so the line does not say which kind of hour it is.
  if (estado.horario.Vacio()) {
    lineas.push_back("Ahora: $ " + regional.TextoPrecio(tarifa.sngPrecioAlta) + " por minuto");
  } else if (EsHoraBaja(estado.horario, ahora)) {
    lineas.push_back("Ahora: hora baja, $ " + regional.TextoPrecio(tarifa.sngPrecioBaja) + " por minuto");
  } else {
    lineas.push_back("Ahora: hora alta, $ " + regional.TextoPrecio(tarifa.sngPrecioAlta) + " por minuto");
  }

  const LecturaRegistros lectura = LeerRegistros(puertos.disco, estado.strRutaRegistro);
  const std::string mes = NombreDelMes(std::chrono::year_month_day{floor<std::chrono::days>(ahora)}.month());
  // A missing log is not tested here: its empty list goes on to the sums like any other. Lines
  // that could not be parsed do not stop the figures either; the sums cover the records that were
  // read.
  if (!lectura.error.empty() || lectura.demasiadoGrande || lectura.sinMemoria) {
    lineas.push_back("Hoy y en " + mes + ": no se pudo leer activity.log");
  } else {
    // Las mismas sumas exactas que el gráfico: su barra de hoy y la de este mes.
    const GraficoGastos grafico = GraficarGastos(lectura.registros, ahora);
    // Taking back() relies on GraficarGastos returning at least one day and one month, even for an
    // empty list, with the current ones last.
    lineas.push_back("Hoy: " + TextoCifra(grafico.dias.back().cifra, regional) + " · En " + mes + ": " +
                     TextoCifra(grafico.meses.back().cifra, regional));
  }

  // The limit is held in whole cents, so 2000 is shown as 20 with two decimals. When no limit is
  // active the line is left out, and the menu gets two lines instead of three.
  if (estado.limite.Activo()) {
    lineas.push_back(
        "Límite del mes: $ " + regional.TextoCentavos(estado.limite.centavos) +
        (estado.limite.accion == AccionLimite::Cortar ? ", corta la conexión al llegar" : ", avisa al llegar"));
  }
  return lineas;
}
