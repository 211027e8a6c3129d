// SPDX-License-Identifier: GPL-3.0-or-later
#include "opciones.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arranque.h"
#include "directorio_temporal.h"
#include "estado.h"
#include "fakes.h"

namespace {

// Checks the two optional settings files, horario.cfg (low-rate hours) and limite.cfg (spending
// limit), from start-up to editing and to the figures shown before dialling. The tests put text on
// a fake disk, run Arrancar, and look at the session state, the dialogs shown and the calls made
// on the view. Start-up has to come first, since it loads the state that the editors and
// CifrasAntesDeMarcar work from. A file with errors is reported and counts as absent, and the disk
// changes when an edit is accepted, not before.
class Opciones : public ::testing::Test {
 protected:
  Entorno e;
  EstadoSesion estado;
  VistaGrabada vista;
  // These paths are the keys of the fake disk, so they must match, character by character, what
  // start-up builds from the same "/prog" directory.
  const std::string cfg = EnCarpeta("/prog", "net.cfg");
  const std::string log = EnCarpeta("/prog", "activity.log");
  const std::string horario = EnCarpeta("/prog", "horario.cfg");
  const std::string limite = EnCarpeta("/prog", "limite.cfg");

  // The baseline is a price file and an empty log, with neither optional file. The time is 17:17
  // on a Tuesday, outside the 22:00-08:00 band used in the tests.
  Opciones() {
    e.disco.archivos[cfg] = "0.0125,0.0118\r\n";
    e.disco.archivos[log] = "";
    e.reloj.ahora = CrearFechaHora(2026, 12, 22, 17, 17, 25);  // martes
  }
  // The leading :: is required: inside the class the plain name finds this member, which takes no
  // arguments.
  void Arrancar() { ::Arrancar(estado, vista, e.puertos, Directorios{"/prog", ""}); }
  std::vector<std::string> Mensajes() const {
    std::vector<std::string> textos;
    for (const Mensaje& m : e.dialogos.mensajes) textos.push_back(m.texto);
    return textos;
  }
};

TEST_F(Opciones, SinLosArchivosElArranqueEsElDeSiempre) {
  Arrancar();
  EXPECT_TRUE(e.dialogos.mensajes.empty());
  EXPECT_TRUE(estado.horario.Vacio());
  EXPECT_FALSE(estado.limite.Activo());
  EXPECT_EQ(vista.llamadas, (std::vector<std::string>{"CentrarEnPantalla", "ColocarIcono"}));
  EXPECT_EQ(e.disco.archivos.size(), 2u);  // nada escrito
  // The paths are kept even though the files are missing, so that a later edit can create them.
  EXPECT_EQ(estado.strRutaHorario, horario);
  EXPECT_EQ(estado.strRutaLimite, limite);
}

TEST_F(Opciones, LosArchivosBuenosValenSinDecirNada) {
  e.disco.archivos[horario] = "# Hora baja\r\nlun-vie 22:00-08:00\r\nferiado 2026-12-25\r\n";
  e.disco.archivos[limite] = "20.00,cortar\r\n";
  Arrancar();
  EXPECT_TRUE(e.dialogos.mensajes.empty());
  // The mask has one bit per weekday, Monday to Friday here, and the times are minutes of the day:
  // 1320 to 480. A start greater than the end means that the band crosses midnight.
  EXPECT_EQ(estado.horario.franjas, (std::vector<FranjaBaja>{{0b11111, 22 * 60, 8 * 60}}));
  EXPECT_EQ(estado.horario.feriados.size(), 1u);
  // The limit is held in whole hundredths, so 20.00 becomes 2000.
  EXPECT_EQ(estado.limite, (LimiteGasto{2000, AccionLimite::Cortar}));
}

TEST_F(Opciones, UnArchivoDanadoSeAvisaUnaVezYNoVale) {
  const std::string kTodoAlta =
      "Mientras horario.cfg tenga errores, todos los minutos se cobran al precio de la hora alta.";
  const std::string kSinLimite = "Mientras limite.cfg tenga errores, no hay límite de gasto.";
  const struct {
    const char* caso;
    std::string horario;    // vacío: no hay
    std::string limite;     // vacío: no hay
    // The loop below recognises just the word "limite" here; another value would make no read
    // fail.
    std::string leerFalla;  // una ruta que no se puede leer
    std::vector<std::string> mensajes;
  } casos[] = {
      {"una hora imposible",
       "# Hora baja\r\nlun-vie 22:00-08:00\r\nsáb 25:00-08:00\r\n",
       "",
       "",
       {"horario.cfg, línea 3: \"25:00\" no es una hora\n\n" + kTodoAlta}},
      {"dos líneas malas en cada archivo",
       "lun 8-9\r\nferiado mañana\r\n",
       "20,00,cortar\r\n",
       "",
       {"horario.cfg, línea 1: \"8\" no es una hora\nhorario.cfg, línea 2: \"mañana\" no es una fecha "
        "(AAAA-MM-DD)\n\n" +
            kTodoAlta,
        "limite.cfg, línea 1: \"20,00\" no es un importe: se escribe con punto decimal, como 20.00\n\n" + kSinLimite}},
      {"demasiado grande",
       std::string(kMaximoOpcional + 1, '#'),
       "",
       "",
       {"horario.cfg es demasiado grande: mide más de 8 KiB\n\n" + kTodoAlta}},
      {"no se puede leer", "", "", "limite", {"limite.cfg no se puede leer: No es un archivo común\n\n" + kSinLimite}},
  };
  for (const auto& caso : casos) {
    Entorno otro;
    EstadoSesion est;
    VistaGrabada v;
    otro.disco.archivos[cfg] = "0.0125,0.0118\r\n";
    // The oversized text is all '#', a plain comment if it were parsed, so its size is the one
    // reason to reject it.
    if (!caso.horario.empty()) otro.disco.archivos[horario] = caso.horario;
    if (!caso.limite.empty()) otro.disco.archivos[limite] = caso.limite;
    if (caso.leerFalla == "limite") otro.disco.fallaLeer[limite] = "No es un archivo común";
    ::Arrancar(est, v, otro.puertos, Directorios{"/prog", ""});
    std::vector<std::string> mensajes;
    for (const Mensaje& m : otro.dialogos.mensajes) {
      mensajes.push_back(m.texto);
      EXPECT_EQ(m.icono, Icono::Exclamacion) << caso.caso;
    }
    // Comparing the whole list also fixes the number and order of the dialogs: the bad lines of
    // one file share a message, and horario.cfg is reported before limite.cfg.
    EXPECT_EQ(mensajes, caso.mensajes) << caso.caso;
    EXPECT_TRUE(est.horario.Vacio()) << caso.caso;
    EXPECT_FALSE(est.limite.Activo()) << caso.caso;
    // Nada se reescribe sin el usuario.
    if (!caso.horario.empty()) {
      EXPECT_EQ(otro.disco.archivos[horario], caso.horario) << caso.caso;
    }
    if (!caso.limite.empty()) {
      EXPECT_EQ(otro.disco.archivos[limite], caso.limite) << caso.caso;
    }
    // Unlike the fixture, these environments have no activity.log, and the recorded calls begin
    // with DeshabilitarInforme. Start-up still goes on to place the window and the icon.
    EXPECT_EQ(v.llamadas, (std::vector<std::string>{"DeshabilitarInforme", "CentrarEnPantalla", "ColocarIcono"}))
        << caso.caso;
  }
}

TEST_F(Opciones, TerminarEnElAvisoDelHorarioNoSigueNiMuestraLaVentana) {
  e.disco.archivos[horario] = "lun 25:00-08:00\r\n";
  e.disco.archivos[limite] = "x\r\n";
  e.dialogos.programa = &e.programa;
  // The index counts dialogs from zero, so the program ends while the first warning is open. The
  // bad limite.cfg would have raised a second one, and the single message shows that start-up
  // stopped there.
  e.dialogos.terminarEnCuadro = 0;
  Arrancar();
  EXPECT_EQ(e.dialogos.mensajes.size(), 1u);
  EXPECT_TRUE(vista.llamadas.empty());
}

TEST_F(Opciones, EditarElHorarioSinArchivoProponeElEjemploYRevisaAlAceptar) {
  Arrancar();
  // Each edit dialog takes the next answer in this list. The first has an impossible hour; the
  // second corrects it and also uses 24:00, which is accepted as an end.
  e.dialogos.escritos = {std::string("lun-vie 22:00-08:00\nsáb 25:00-08:00\n"),
                         std::string("lun-vie 22:00-08:00\nsáb 13:00-24:00\n")};
  EditarHorario(estado, e.puertos);
  // One call opened both dialogs: the editor repeats until the text is valid or the user cancels.
  ASSERT_EQ(e.dialogos.ediciones.size(), 2u);
  EXPECT_EQ(e.dialogos.ediciones[0].titulo, "Horario de hora baja");
  EXPECT_EQ(e.dialogos.ediciones[0].texto, kEjemploHorario);
  // El error se dice con el mismo texto del arranque, y el cuadro vuelve con lo escrito.
  EXPECT_EQ(Mensajes(), std::vector<std::string>{"horario.cfg, línea 2: \"25:00\" no es una hora"});
  EXPECT_EQ(e.dialogos.ediciones[1].texto, "lun-vie 22:00-08:00\nsáb 25:00-08:00\n");
  // The dialog works with LF, the file with CR LF.
  EXPECT_EQ(e.disco.archivos[horario], "lun-vie 22:00-08:00\r\nsáb 13:00-24:00\r\n");
  // The new schedule is in force at once, without another start-up.
  EXPECT_EQ(estado.horario.franjas.size(), 2u);

  // La próxima vez muestra el archivo, con LF; cancelar no cambia nada.
  e.dialogos.escritos = {std::nullopt};
  EditarHorario(estado, e.puertos);
  // The list of dialogs keeps growing across calls, so the third one is at index 2.
  EXPECT_EQ(e.dialogos.ediciones[2].texto, "lun-vie 22:00-08:00\nsáb 13:00-24:00\n");
  EXPECT_EQ(e.disco.archivos[horario], "lun-vie 22:00-08:00\r\nsáb 13:00-24:00\r\n");
  EXPECT_EQ(estado.horario.franjas.size(), 2u);
}

TEST_F(Opciones, ElEjemploDelHorarioComoEstaNoTieneErroresNiFranjas) {
  const LecturaHorario lectura = LeerTextoHorario(kEjemploHorario);
  EXPECT_TRUE(lectura.errores.empty());
  EXPECT_TRUE(lectura.horario.Vacio());
  // Y sin los # de las franjas, son las del ejemplo.
  std::string sinComentar;
  // Removes the "# " from the sample bands and the holiday. "# s" matches the Saturday line
  // without spelling its accent, but it would also uncomment any prose line starting with a
  // lowercase s, which would then be read as a band.
  for (const std::string_view linea : PartirLineas(kEjemploHorario)) {
    sinComentar += std::string(linea.starts_with("# lun") || linea.starts_with("# s") || linea.starts_with("# dom") ||
                                       linea.starts_with("# feriado")
                                   ? linea.substr(2)
                                   : linea) +
                   "\n";
  }
  const LecturaHorario descomentado = LeerTextoHorario(sinComentar);
  EXPECT_TRUE(descomentado.errores.empty());
  // These counts follow the sample text and must change along with its bands and holidays.
  EXPECT_EQ(descomentado.horario.franjas.size(), 3u);
  EXPECT_EQ(descomentado.horario.feriados.size(), 1u);
  EXPECT_TRUE(LeerTextoLimite(kEjemploLimite).errores.empty());
}

TEST_F(Opciones, EditarNoSeHaceConectadoYUnFalloAlGuardarDejaTodoComoEstaba) {
  e.disco.archivos[limite] = "20.00,avisar\r\n";
  Arrancar();
  // A running timer is what counts as being connected.
  e.temporizador.activo = true;
  e.dialogos.escritos = {std::string("5.00,cortar\n")};
  EditarLimite(estado, e.puertos);
  EditarHorario(estado, e.puertos);
  // Neither editor opened a dialog, so the answer queued above is still unused and serves the next
  // edit.
  EXPECT_TRUE(e.dialogos.ediciones.empty());

  e.temporizador.activo = false;
  e.disco.fallaEscribir[limite] = "Permiso denegado";
  EditarLimite(estado, e.puertos);
  EXPECT_EQ(e.dialogos.ediciones.at(0).texto, "20.00,avisar\n");
  EXPECT_EQ(Mensajes(), std::vector<std::string>{"No se pudo guardar " + limite +
                                                 ": Permiso denegado. Sigue valiendo lo de antes."});
  // The state changes only after a successful write: with 5.00,cortar refused by the disk, memory
  // and file both stay at 20.00,avisar.
  EXPECT_EQ(estado.limite, (LimiteGasto{2000, AccionLimite::Avisar}));
  EXPECT_EQ(e.disco.archivos[limite], "20.00,avisar\r\n");

  e.disco.fallaEscribir.clear();
  e.dialogos.escritos = {std::string("0.01,cortar")};  // sin salto final: se guarda con CR LF
  EditarLimite(estado, e.puertos);
  EXPECT_EQ(e.disco.archivos[limite], "0.01,cortar\r\n");
  EXPECT_EQ(estado.limite, (LimiteGasto{1, AccionLimite::Cortar}));
}

TEST_F(Opciones, UnArchivoIlegibleSeEditaDesdeElEjemploDiciendoloYUnTextoEnormeNoSeGuarda) {
  e.disco.fallaLeer[horario] = "Es un dispositivo";
  Arrancar();
  // The newline takes the text one byte past the maximum. The dialog then opens again, and the
  // second answer cancels it.
  e.dialogos.escritos = {std::string(kMaximoOpcional, '#') + "\n", std::nullopt};
  EditarHorario(estado, e.puertos);
  ASSERT_EQ(e.dialogos.ediciones.size(), 2u);
  EXPECT_EQ(e.dialogos.ediciones[0].texto, kEjemploHorario);
  EXPECT_TRUE(e.dialogos.ediciones[0].explicacion.starts_with(
      "horario.cfg no se puede leer: Es un dispositivo. Si acepta, se reemplaza por lo que escriba aquí."));
  // Start-up already left a message about the unreadable file, so the one about the length is the
  // last.
  EXPECT_EQ(Mensajes().back(), "El texto es demasiado largo para horario.cfg: pasa de 8 KiB.");
  // Uses count because operator[] would create the very entry whose absence is being checked.
  EXPECT_FALSE(e.disco.archivos.count(horario));
}

TEST_F(Opciones, LasCifrasDelMenu) {
  // A connection belongs to the day and month in which it starts, so the first line, ending in
  // December, stays out: with it the month would be 13,20. Each cost is rounded before adding:
  // 0.16 + 0.16 = 0.32 for the day, and 12.50 + 0.32 = 12.82 for the month.
  const std::string registros =
      "#2026-11-30 23:50:00#,#2026-12-01 00:20:00#,30,0.375\r\n"  // noviembre
      "#2026-12-01#,#2026-12-01 00:11:00#,11,12.5\r\n"
      "#2026-12-22 09:00:00#,#2026-12-22 09:11:00#,11,0.1575\r\n"  // hoy, «0,16»
      "#2026-12-22 10:00:00#,#2026-12-22 10:11:00#,11,0.1575\r\n";
  // An empty horario or limite means that the file is not created. The rate is named just when a
  // valid schedule exists, and the limit line appears just when there is a limit.
  const struct {
    const char* caso;
    std::string horario, limite, registro;
    FechaHora ahora;
    std::vector<std::string> lineas;
  } casos[] = {
      {"sin archivos opcionales",
       "",
       "",
       registros,
       CrearFechaHora(2026, 12, 22, 17, 0),
       {"Ahora: $ 0,0125 por minuto", "Hoy: $ 0,32 · En diciembre: $ 12,82"}},
      {"en hora alta",
       "lun-vie 22:00-08:00\r\n",
       "20.00,cortar\r\n",
       registros,
       CrearFechaHora(2026, 12, 22, 17, 0),
       {"Ahora: hora alta, $ 0,0125 por minuto", "Hoy: $ 0,32 · En diciembre: $ 12,82",
        "Límite del mes: $ 20,00, corta la conexión al llegar"}},
      {"en hora baja",
       "lun-vie 22:00-08:00\r\n",
       "5,avisar\r\n",
       registros,
       CrearFechaHora(2026, 12, 22, 23, 0),
       {"Ahora: hora baja, $ 0,0118 por minuto", "Hoy: $ 0,32 · En diciembre: $ 12,82",
        "Límite del mes: $ 5,00, avisa al llegar"}},
      {"un horario dañado es todo hora alta",
       "lun-vie 22:00-8\r\n",
       "",
       registros,
       CrearFechaHora(2026, 12, 22, 23, 0),
       {"Ahora: $ 0,0125 por minuto", "Hoy: $ 0,32 · En diciembre: $ 12,82"}},
      {"otro día del mes",
       "",
       "",
       registros,
       CrearFechaHora(2026, 12, 23, 8, 0),
       {"Ahora: $ 0,0125 por minuto", "Hoy: $ 0,00 · En diciembre: $ 12,82"}},
      {"registro vacío",
       "",
       "",
       "",
       CrearFechaHora(2026, 1, 2, 8, 0),
       {"Ahora: $ 0,0125 por minuto", "Hoy: $ 0,00 · En enero: $ 0,00"}},
  };
  for (const auto& caso : casos) {
    Entorno otro;
    EstadoSesion est;
    VistaGrabada v;
    otro.disco.archivos[cfg] = "0.0125,0.0118\r\n";
    otro.disco.archivos[log] = caso.registro;
    if (!caso.horario.empty()) otro.disco.archivos[horario] = caso.horario;
    if (!caso.limite.empty()) otro.disco.archivos[limite] = caso.limite;
    ::Arrancar(est, v, otro.puertos, Directorios{"/prog", ""});
    // The clock is set after start-up because the rate, the day and the month are those of the
    // moment the figures are requested.
    otro.reloj.ahora = caso.ahora;
    EXPECT_EQ(CifrasAntesDeMarcar(est, otro.puertos), caso.lineas) << caso.caso;
  }

  // Sin poder leer el registro, se dice en lugar de mostrar cero.
  Arrancar();
  // The read starts failing once start-up is over, so the failure has to be noticed when the
  // figures are requested. The price line survives because it does not depend on the log.
  e.disco.fallaLeer[log] = "Permiso denegado";
  EXPECT_EQ(
      CifrasAntesDeMarcar(estado, e.puertos),
      (std::vector<std::string>{"Ahora: $ 0,0125 por minuto", "Hoy y en diciembre: no se pudo leer activity.log"}));
}

}  // namespace
