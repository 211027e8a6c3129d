// SPDX-License-Identifier: GPL-3.0-or-later
#include "conexion.h"

#include <gtest/gtest.h>

#include "estado.h"
#include "fakes.h"
#include "horario.h"
#include "limite.h"
#include "registro.h"
#include "textos.h"

using namespace std::chrono_literals;

namespace {

// Exercises a measured connection from dialling to hanging up: Conectar dials and starts the
// timer, PulsoMedidor updates time and cost from the clock, and Cortar writes the record, hangs up
// and resets the counters. The fixture fixes the prices and the start time, and moves a fake clock
// before each pulse, so the results are exact. Later tests add price bands by time of day and a
// monthly spending limit that reads the same activity.log. When the order of effects matters,
// several fakes write into one shared list.
class Conexion : public ::testing::Test {
 protected:
  Entorno e;
  EstadoSesion estado;
  VistaGrabada vista;
  const std::string log = "/prog/activity.log";

  // Sets by hand what start-up would provide: the log path, the two prices and a known time. With
  // no bands loaded, minutes are charged at the high price, 0.0125.
  Conexion() {
    estado.strRutaRegistro = log;
    estado.tarifa = {0.0125f, 0.0118f};
    e.reloj.ahora = CrearFechaHora(2026, 12, 22, 17, 17, 25);
  }

  void Conectar() { ::Conectar(estado, vista, e.puertos); }
  void Cortar() { ::Cortar(estado, vista, e.puertos); }
  // Un pulso del temporizador, exactamente un segundo después del anterior.
  void Pulsos(int n) {
    for (int i = 0; i < n; ++i) {
      // The clock moves before the pulse, since the meter counts elapsed time and not calls.
      // Pulses without clock movement would add nothing.
      e.reloj.Avanzar(1000ms);
      PulsoMedidor(estado, vista, e.puertos);
    }
  }
  // Reads the log back with the program's own parser. If the file is missing, operator[] adds an
  // empty entry, so check archivos.empty() before calling this.
  std::vector<RegistroSesion> Registros() { return LeerTextoRegistros(e.disco.archivos[log]).registros; }
};

TEST_F(Conexion, SiElMarcadoFallaNoCambiaNada) {
  e.marcado.marcaConExito = false;
  // Saved beforehand to show that a failed dial leaves the start time of the session alone.
  const FechaHora antes = estado.dtmComienzo;
  Conectar();
  EXPECT_EQ(e.marcado.marcados, 1);
  EXPECT_FALSE(e.temporizador.activo);
  EXPECT_TRUE(vista.llamadas.empty());
  EXPECT_EQ(estado.dtmComienzo, antes);
  EXPECT_TRUE(e.disco.archivos.empty());
  EXPECT_TRUE(e.dialogos.mensajes.empty());
}

TEST_F(Conexion, AlConectarMarcaLaHoraYArrancaElMedidor) {
  Conectar();
  EXPECT_TRUE(e.temporizador.activo);
  EXPECT_EQ(estado.dtmComienzo, CrearFechaHora(2026, 12, 22, 17, 17, 25));
  // Connecting changes the window's state but not its texts; time, cost and tooltip arrive with
  // the first pulse.
  EXPECT_EQ(vista.llamadas, std::vector<std::string>{"MostrarConectado"});
  Pulsos(1);
  EXPECT_EQ(vista.llamadas, (std::vector<std::string>{"MostrarConectado", "MostrarTiempo Conectado durante:00:00:01",
                                                      "MostrarGasto Gastado hasta el momento:$0,00",
                                                      "MostrarTooltip Cronotasa - Gastado hasta el momento:$0,00"}));
}

TEST_F(Conexion, SiLaLineaSeCaeSeCortaYQuedaElRegistro) {
  Conectar();
  Pulsos(5 * 60 + 30);
  e.marcado.conectado = false;
  // Cleared so that the list checked below holds just the calls made by the pulse that finds the
  // line down.
  vista.llamadas.clear();
  Pulsos(1);

  const auto registros = Registros();
  ASSERT_EQ(registros.size(), 1u);
  EXPECT_EQ(registros[0].Comienzo, CrearFechaHora(2026, 12, 22, 17, 17, 25));
  // 331 seconds after the start: the 330 counted ones plus the second in which the drop was
  // noticed. The end time comes from the clock, so it is one second past the last time shown.
  EXPECT_EQ(registros[0].Fin, CrearFechaHora(2026, 12, 22, 17, 22, 56));
  EXPECT_EQ(registros[0].Minutos, 5);
  // The product is computed in double and narrowed once; the expected value repeats those steps so
  // that exact equality holds.
  EXPECT_EQ(registros[0].Gasto, static_cast<float>(double{0.0125f} * 5));
  EXPECT_EQ(estado.intSegundos, 0);
  EXPECT_EQ(estado.sngGasto, 0.0f);
  EXPECT_EQ(e.marcado.colgados, 1);
  EXPECT_FALSE(e.temporizador.activo);
  // El pulso que encuentra la línea caída no avanza el medidor; el aviso lleva lo que mostraba la ventana.
  EXPECT_EQ(vista.llamadas, (std::vector<std::string>{"MostrarDesconectado", "MostrarTooltip Cronotasa (Desconectado)",
                                                      "AvisarLineaCortada Se cortó la línea | "
                                                      "Conectado durante:00:05:30\n"
                                                      "Gastado hasta el momento:$0,06"}));
  EXPECT_TRUE(e.dialogos.mensajes.empty());
}

TEST_F(Conexion, ElAvisoDeLineaCortadaLlevaLosTextosQueMostrabaLaVentana) {
  struct Caso {
    int segundos;
    std::string texto;
  };
  // Antes del primer pulso la ventana aún tiene los de la conexión anterior: el aviso da los de esta.
  for (const Caso& c : {Caso{0, "Conectado durante:00:00:00\nGastado hasta el momento:$0,00"},
                        Caso{59, "Conectado durante:00:00:59\nGastado hasta el momento:$0,00"},
                        Caso{3600 + 3, "Conectado durante:1:00:03\nGastado hasta el momento:$0,75"}}) {
    Conectar();
    Pulsos(c.segundos);
    // Copied before the drop, to compare the notice with what the window was showing at that
    // moment.
    const std::string tiempo = vista.tiempo, gasto = vista.gasto;
    e.marcado.conectado = false;
    vista.llamadas.clear();
    Pulsos(1);
    ASSERT_EQ(vista.llamadas.size(), 3u);
    EXPECT_EQ(vista.llamadas[2], "AvisarLineaCortada Se cortó la línea | " + c.texto);
    // Skipped for zero seconds, when the window has not yet received texts from this connection.
    if (c.segundos > 0) {
      EXPECT_EQ(c.texto, tiempo + "\n" + gasto);
    }
    // Restores the line for the next pass. The state and the window are reused on purpose, so
    // texts from an earlier connection are still there.
    e.marcado.conectado = true;
  }
}

TEST_F(Conexion, CortarPorElUsuarioNoAvisa) {
  Conectar();
  Pulsos(61);
  Cortar();
  // The second call finds no connection to measure, and must not raise the dropped-line notice
  // either.
  Cortar();
  for (const std::string& llamada : vista.llamadas)
    EXPECT_EQ(llamada.rfind("AvisarLineaCortada", 0), std::string::npos);
}

TEST_F(Conexion, LineaCortadaConRegistroQueNoSeGuardaAvisaYDespuesMuestraElCuadro) {
  std::vector<std::string> orden;
  // One list shared by three fakes reveals their relative order. The disk is not attached, so the
  // failed write does not appear in it.
  e.marcado.bitacora = e.dialogos.bitacora = vista.bitacora = &orden;
  e.disco.fallaEscribir[log] = "no queda espacio en el disco";
  Conectar();
  Pulsos(12 * 60 + 15);
  e.marcado.conectado = false;
  Pulsos(1);
  EXPECT_EQ(orden, (std::vector<std::string>{"Colgar", "AvisarLineaCortada", "MostrarMensaje"}));
  ASSERT_EQ(e.dialogos.mensajes.size(), 1u);
  // rfind with position 0 can match only at the start, so a result of 0 means the message begins
  // with this text.
  EXPECT_EQ(e.dialogos.mensajes[0].texto.rfind("No se pudo guardar la conexión en activity.log: no queda espacio", 0),
            0u);
  EXPECT_EQ(vista.llamadas.back(),
            "AvisarLineaCortada Se cortó la línea | Conectado durante:00:12:15\nGastado hasta el momento:$0,15");
}

TEST_F(Conexion, CortarAntesDelPrimerMinutoNoDejaRegistroYLaVentanaConservaLosTextos) {
  Conectar();
  // 45 seconds complete no minute, so there is no cost and nothing to record; the line is still
  // hung up.
  Pulsos(45);
  Cortar();
  EXPECT_TRUE(e.disco.archivos.empty());
  EXPECT_EQ(vista.tiempo, "Conectado durante:00:00:45");
  EXPECT_EQ(vista.gasto, "Gastado hasta el momento:$0,00");
  EXPECT_EQ(vista.tooltip, textos::kDesconectado);
  EXPECT_EQ(e.marcado.colgados, 1);
}

TEST_F(Conexion, ElRegistroSeEscribeAntesDeColgar) {
  std::vector<std::string> orden;
  e.disco.bitacora = e.marcado.bitacora = e.temporizador.bitacora = &orden;
  Conectar();
  Pulsos(61);
  Cortar();
  // The record goes to disk while the line is still open, and the timer stops last. Swapping these
  // steps in Cortar breaks this test.
  EXPECT_EQ(orden, (std::vector<std::string>{"AgregarLinea", "Colgar", "Detener"}));
}

TEST_F(Conexion, DosConexionesSeMidenCadaUnaDesdeCero) {
  Conectar();
  Pulsos(3 * 60 + 10);
  Cortar();
  // Time passes with no connection, and it must not be counted in the second one.
  e.reloj.Avanzar(10min);
  Conectar();
  Pulsos(1);
  EXPECT_EQ(vista.tiempo, "Conectado durante:00:00:01");
  // With the single pulse above this makes 121 seconds, hence two complete minutes in the second
  // record.
  Pulsos(2 * 60);
  Cortar();
  const auto registros = Registros();
  ASSERT_EQ(registros.size(), 2u);
  EXPECT_EQ(registros[0].Minutos, 3);
  EXPECT_EQ(registros[1].Minutos, 2);
  EXPECT_EQ(registros[1].Gasto, static_cast<float>(double{0.0125f} * 2));
  // Both times come from the same clock, so the gap between the records is exactly the ten minutes
  // advanced above.
  EXPECT_EQ(registros[1].Comienzo, registros[0].Fin + 10min);
}

TEST_F(Conexion, ConPrecioCeroNoHayRegistro) {
  // Five minutes are counted but cost nothing, and a connection without cost leaves no line in the
  // log.
  estado.tarifa = {0, 0};
  Conectar();
  Pulsos(5 * 60);
  Cortar();
  EXPECT_TRUE(e.disco.archivos.empty());
}

TEST_F(Conexion, CortarAntesDeCualquierConexionCuelgaIgualYNoEscribe) {
  // Cutting is allowed with nothing connected: it hangs up and refreshes the window, but has no
  // minutes to record.
  Cortar();
  EXPECT_EQ(e.marcado.colgados, 1);
  EXPECT_TRUE(e.disco.archivos.empty());
  EXPECT_EQ(vista.llamadas,
            (std::vector<std::string>{"MostrarDesconectado", "MostrarTooltip Cronotasa (Desconectado)"}));
}

TEST_F(Conexion, NoSeCierraMientrasHayUnaConexionMedida) {
  Conectar();
  Pulsos(10);
  // PedirCierre receives the ports and not the session state. While the connection is being
  // measured it refuses with a message and leaves the timer running.
  PedirCierre(e.puertos);
  ASSERT_EQ(e.dialogos.mensajes.size(), 1u);
  EXPECT_EQ(e.dialogos.mensajes[0].texto, textos::kDebeCortar);
  EXPECT_EQ(e.dialogos.mensajes[0].titulo, textos::kAtencion);
  EXPECT_EQ(e.dialogos.mensajes[0].icono, Icono::Exclamacion);
  EXPECT_EQ(e.programa.terminado, 0);
  EXPECT_TRUE(e.temporizador.activo);
  Pulsos(1);
  EXPECT_EQ(vista.tiempo, "Conectado durante:00:00:11");

  Cortar();
  PedirCierre(e.puertos);
  EXPECT_EQ(e.programa.terminado, 1);
  // Still one message: the second request closes the program without adding another.
  EXPECT_EQ(e.dialogos.mensajes.size(), 1u);
}

TEST_F(Conexion, UnPulsoQueLlegaTardeNoPierdeSegundos) {
  Conectar();
  Pulsos(58);
  // Un pulso que llegó 3,4 s después del anterior.
  e.reloj.Avanzar(3400ms);
  vista.llamadas.clear();
  PulsoMedidor(estado, vista, e.puertos);
  EXPECT_EQ(vista.tiempo, "Conectado durante:00:01:01");
  EXPECT_EQ(estado.lngMinutosCobrados, 1);
  // Solo se muestran los textos del último avance.
  EXPECT_EQ(vista.llamadas.size(), 3u);
  // El siguiente vuelve a ser de un segundo.
  e.reloj.Avanzar(600ms);
  PulsoMedidor(estado, vista, e.puertos);
  EXPECT_EQ(vista.tiempo, "Conectado durante:00:01:02");
}

TEST_F(Conexion, ElTooltipAlternaEnCadaPulsoAunqueUnoLlegueTarde) {
  Conectar();
  std::vector<std::string> tooltips;
  // The elapsed total after each pulse is 1, 2, 4, 5, 7.6, 8.6, 9.6, 12.6 and 13.6 seconds. Shown
  // seconds are the nearest whole ones, so 8.6 appears as 9 and 13.6 as 14.
  for (const auto demora : {1000ms, 1000ms, 2000ms, 1000ms, 2600ms, 1000ms, 1000ms, 3000ms, 1000ms}) {
    e.reloj.Avanzar(demora);
    PulsoMedidor(estado, vista, e.puertos);
    tooltips.push_back(vista.tooltip);
  }
  // Gasto, tiempo, gasto, …: lo que se ve cambia de forma en cada pulso, por más segundos que cuente.
  for (std::size_t i = 0; i < tooltips.size(); ++i) {
    // Even positions must show the cost and odd ones the time. If the choice depended on the
    // parity of the seconds, the jump from 2 to 4 would repeat the same form.
    const bool gasto = tooltips[i].rfind("Cronotasa - Gastado hasta el momento:$", 0) == 0;
    EXPECT_EQ(gasto, i % 2 == 0) << i << ": " << tooltips[i];
  }
  EXPECT_EQ(tooltips[3], "Cronotasa - 00:00:05");
  EXPECT_EQ(tooltips[5], "Cronotasa - 00:00:09");
  EXPECT_EQ(vista.tiempo, "Conectado durante:00:00:14");
}

TEST_F(Conexion, UnPulsoQueLlegaAntesNoCuentaDoble) {
  Conectar();
  Pulsos(10);
  // The total is 10.3 seconds, still 10 when rounded, so the pulse must not touch the window.
  e.reloj.Avanzar(300ms);
  vista.llamadas.clear();
  PulsoMedidor(estado, vista, e.puertos);
  EXPECT_TRUE(vista.llamadas.empty());
  EXPECT_EQ(estado.intSegundos, 10);
  // Con la demora habitual de unos milisegundos cuenta uno por pulso.
  e.reloj.Avanzar(710ms);
  PulsoMedidor(estado, vista, e.puertos);
  EXPECT_EQ(estado.intSegundos, 11);
}

TEST_F(Conexion, SiNoSePuedeGuardarElRegistroPrimeroSeCuelgaYDespuesSeAvisaConLosDatos) {
  std::vector<std::string> orden;
  e.disco.bitacora = e.marcado.bitacora = e.temporizador.bitacora = e.dialogos.bitacora = &orden;
  e.disco.fallaEscribir[log] = "no queda espacio en el disco";
  Conectar();
  Pulsos(12 * 60 + 15);
  Cortar();
  // The message box comes last because it waits for the user; shown earlier, it would keep the
  // line open, and costing money, until answered.
  EXPECT_EQ(orden, (std::vector<std::string>{"AgregarLinea", "Colgar", "Detener", "MostrarMensaje"}));
  ASSERT_EQ(e.dialogos.mensajes.size(), 1u);
  // The message carries the whole record, as it could not be stored: 735 seconds after 17:17:25 is
  // 17:29:40, with 12 complete minutes at 0.0125 making 0.15.
  EXPECT_EQ(e.dialogos.mensajes[0].texto,
            "No se pudo guardar la conexión en activity.log: no queda espacio en el disco\n\n"
            "Comienzo: 22/12/26 17:17:25\n"
            "Fin: 22/12/26 17:29:40\n"
            "Minutos: 12\n"
            "Gasto total: $ 0,15");
  EXPECT_EQ(e.dialogos.mensajes[0].icono, Icono::Exclamacion);
  EXPECT_EQ(e.dialogos.mensajes[0].titulo, "Cronotasa");
  EXPECT_FALSE(e.temporizador.activo);
  EXPECT_EQ(vista.tooltip, textos::kDesconectado);
  // The counters are reset even when the write fails, so the message is where those figures
  // remain.
  EXPECT_EQ(estado.sngGasto, 0.0f);
}

TEST_F(Conexion, AlTerminarDesdeAfueraSeCortaYSeRegistra) {
  Conectar();
  Pulsos(2 * 60 + 5);
  // With a connection being measured this ends it as Cortar does: 125 seconds leave a record of
  // two minutes, the line is hung up and the timer stops.
  CortarAlSalir(estado, vista, e.puertos);
  ASSERT_EQ(Registros().size(), 1u);
  EXPECT_EQ(Registros()[0].Minutos, 2);
  EXPECT_EQ(e.marcado.colgados, 1);
  EXPECT_FALSE(e.temporizador.activo);
}

TEST_F(Conexion, AlTerminarDesdeAfueraSinConexionNoSeHaceNada) {
  CortarAlSalir(estado, vista, e.puertos);
  // Differs from Cortar, which hangs up even when nothing is connected.
  EXPECT_EQ(e.marcado.colgados, 0);
  EXPECT_TRUE(vista.llamadas.empty());
}

// Sin conexión medida puede haber un marcado en curso (la señal llega con el cuadro de progreso a
// la vista): se abandona, para que la línea no quede abierta sin nadie que la mida.
TEST_F(Conexion, AlTerminarDesdeAfueraSinConexionSeAbandonaElMarcadoEnCurso) {
  CortarAlSalir(estado, vista, e.puertos);
  EXPECT_EQ(e.marcado.cancelados, 1);
  EXPECT_EQ(e.marcado.colgados, 0);
  EXPECT_TRUE(Registros().empty());
}

TEST_F(Conexion, AlTerminarDesdeAfueraConConexionSeCortaSinAbandonarNada) {
  Conectar();
  Pulsos(61);
  CortarAlSalir(estado, vista, e.puertos);
  // Hanging up and cancelling a dial are alternatives: with a measured connection only the first
  // takes place.
  EXPECT_EQ(e.marcado.cancelados, 0);
  EXPECT_EQ(e.marcado.colgados, 1);
}

// El costo con horario.cfg: cada minuto al precio que regía a su comienzo, desde el comienzo de la
// conexión y los segundos medidos; el total, de los dos contadores.
TEST_F(Conexion, CadaMinutoSeCobraAlPrecioDeSuComienzo) {
  // Each row gives a schedule, a start, a duration and the expected minutes per price. From
  // 21:58:30, 185 seconds complete three minutes, beginning at 21:58:30, 21:59:30 and 22:00:30;
  // the band opens at 22:00, so two are high and one is low. The five remaining seconds are not
  // charged.
  const struct {
    const char* caso;
    const char* horario;
    FechaHora comienzo;
    int segundos;
    int32_t alta, baja;
  } casos[] = {
      {"toda la semana en hora baja", "lun-dom 00:00-24:00", CrearFechaHora(2026, 12, 22, 17, 17, 25), 61, 0, 1},
      {"entra en la franja en el tercer minuto", "lun-vie 22:00-08:00", CrearFechaHora(2026, 12, 22, 21, 58, 30), 185,
       2, 1},
      {"el segundo minuto empieza justo con la franja", "mar 22:00-23:00", CrearFechaHora(2026, 12, 22, 21, 59, 0), 120,
       1, 1},
      {"sale de la franja a las 8", "lun-vie 22:00-08:00", CrearFechaHora(2026, 12, 23, 7, 58, 30), 185, 1, 2},
      {"cruza la medianoche hacia un feriado", "feriado 2026-12-25", CrearFechaHora(2026, 12, 24, 23, 58, 0), 240, 2,
       2},
      {"sale del feriado a la medianoche", "feriado 2026-12-25", CrearFechaHora(2026, 12, 25, 23, 59, 30), 120, 1, 1},
      {"el domingo hasta las 24 y el lunes ya es alta", "dom 00:00-24:00", CrearFechaHora(2026, 12, 27, 23, 59, 0), 125,
       1, 1},
      {"sin franjas, todo alta", "# nada", CrearFechaHora(2026, 12, 22, 23, 0, 0), 130, 2, 0},
  };
  for (const auto& caso : casos) {
    Entorno otro;
    EstadoSesion est;
    VistaGrabada v;
    est.strRutaRegistro = log;
    est.tarifa = {0.0125f, 0.0118f};
    // The schedule goes through the program's own parser, so these rows also depend on how bands
    // and holidays are read from text.
    est.horario = LeerTextoHorario(caso.horario).horario;
    otro.reloj.ahora = caso.comienzo;
    ::Conectar(est, v, otro.puertos);
    for (int i = 0; i < caso.segundos; ++i) {
      otro.reloj.Avanzar(1000ms);
      PulsoMedidor(est, v, otro.puertos);
    }
    EXPECT_EQ(est.lngMinutosAlta, caso.alta) << caso.caso;
    EXPECT_EQ(est.lngMinutosBaja, caso.baja) << caso.caso;
    // The charged total must match the sum of both counters; a minute missing from either would
    // make time and cost disagree.
    EXPECT_EQ(est.lngMinutosCobrados, caso.alta + caso.baja) << caso.caso;
    // En double y guardado en float, nunca acumulado.
    const float gasto = static_cast<float>(double{0.0125f} * caso.alta + double{0.0118f} * caso.baja);
    EXPECT_EQ(est.sngGasto, gasto) << caso.caso;
    ::Cortar(est, v, otro.puertos);
    const auto registros = LeerTextoRegistros(otro.disco.archivos[log]).registros;
    ASSERT_EQ(registros.size(), 1u) << caso.caso;
    // The record stores one total of minutes; the split between high and low price is reflected in
    // its cost.
    EXPECT_EQ(registros[0].Minutos, static_cast<float>(caso.alta + caso.baja)) << caso.caso;
    EXPECT_EQ(registros[0].Gasto, gasto) << caso.caso;
  }
}

TEST_F(Conexion, UnCambioDelRelojDuranteLaConexionNoCambiaElPrecioDeLosMinutos) {
  estado.horario = LeerTextoHorario("lun-vie 22:00-08:00").horario;
  e.reloj.ahora = CrearFechaHora(2026, 12, 22, 21, 0, 0);
  Conectar();
  Pulsos(30);
  // El reloj del sistema salta a la hora baja (o a otro día): el medidor sigue el reloj monótono.
  e.reloj.ahora = CrearFechaHora(2026, 12, 22, 23, 30, 0);
  Pulsos(150);
  // 30 + 150 seconds make three minutes, priced from 21:00 onwards. Had the meter read the changed
  // clock, the last ones would have fallen in the low band.
  EXPECT_EQ(estado.lngMinutosAlta, 3);
  EXPECT_EQ(estado.lngMinutosBaja, 0);
  EXPECT_EQ(estado.sngGasto, static_cast<float>(double{0.0125f} * 3));
}

TEST_F(Conexion, UnPulsoTardioCobraCadaMinutoQueSaltaConSuPropioPrecio) {
  estado.horario = LeerTextoHorario("mar 21:59-22:01").horario;
  e.reloj.ahora = CrearFechaHora(2026, 12, 22, 21, 57, 0);
  Conectar();
  // Un solo pulso cinco minutos después (la máquina estuvo suspendida): alta, alta, baja, baja, alta.
  e.reloj.Avanzar(300'000ms);
  // The skipped minutes begin at 21:57, 21:58, 21:59, 22:00 and 22:01. The band covers 21:59 up to
  // but not including 22:01, so just the third and fourth are low.
  PulsoMedidor(estado, vista, e.puertos);
  EXPECT_EQ(estado.lngMinutosCobrados, 5);
  EXPECT_EQ(estado.lngMinutosAlta, 3);
  EXPECT_EQ(estado.lngMinutosBaja, 2);
  // Y la conexión siguiente empieza de cero en los dos contadores.
  Cortar();
  EXPECT_EQ(estado.lngMinutosAlta, 0);
  EXPECT_EQ(estado.lngMinutosBaja, 0);
}

// El límite del mes: lo registrado este mes más lo que lleva la conexión, en centavos exactos.
class ConLimite : public Conexion {
 protected:
  std::vector<std::string> bitacora;
  // Runs after the base constructor has set paths, prices and clock. The timer and the window are
  // left out of the shared list, so "Detener" is absent from the orders checked here.
  ConLimite() {
    e.disco.bitacora = &bitacora;
    e.marcado.bitacora = &bitacora;
    e.dialogos.bitacora = &bitacora;
  }
  // Keeps the limit notices alone, since the window also records texts and tooltips on each
  // counted pulse.
  std::vector<std::string> Avisos() const {
    std::vector<std::string> avisos;
    for (const std::string& llamada : vista.llamadas) {
      if (llamada.starts_with("AvisarLimite")) avisos.push_back(llamada);
    }
    return avisos;
  }
};

TEST_F(ConLimite, CortarAlLlegarCuelgaConElRegistroPrimeroYDicePorQue) {
  // The limit is held in whole cents, so 1 is $ 0,01. The first complete minute costs 0.0125,
  // which already reaches it.
  estado.limite = {1, AccionLimite::Cortar};  // 0.01,cortar
  Conectar();
  Pulsos(59);
  EXPECT_TRUE(e.temporizador.activo);
  Pulsos(1);
  EXPECT_FALSE(e.temporizador.activo);
  EXPECT_EQ(bitacora, (std::vector<std::string>{"AgregarLinea", "Colgar", "MostrarMensaje"}));
  ASSERT_EQ(e.dialogos.mensajes.size(), 1u);
  EXPECT_EQ(e.dialogos.mensajes[0].texto, "Se cortó la conexión: llegó al límite de gasto del mes ($ 0,01).");
  ASSERT_EQ(Registros().size(), 1u);
  EXPECT_EQ(Registros()[0].Minutos, 1);
  // Comparing with the limit in cents does not alter what is stored: the record keeps the
  // unrounded cost.
  EXPECT_EQ(Registros()[0].Gasto, 0.0125f);
  // La ventana mostró el minuto que llegó antes del aspecto de desconectado.
  EXPECT_EQ(vista.tiempo, "Conectado durante:00:01:00");
  EXPECT_EQ(vista.llamadas.back(), "MostrarTooltip Cronotasa (Desconectado)");
  // With the cut action the message box gives the reason, and no limit notice is added to it.
  EXPECT_TRUE(Avisos().empty());
}

TEST_F(ConLimite, AvisarDaElAvisoDel80YElDeLlegarUnaVezCadaUno) {
  estado.tarifa = {1.0f, 0.5f};
  estado.limite = {2000, AccionLimite::Avisar};
  e.disco.archivos[log] =
      "#2026-11-30 10:00:00#,#2026-11-30 11:00:00#,60,100\r\n"      // otro mes: no cuenta
      "#2026-12-01 10:00:00#,#2026-12-01 11:00:00#,60,15.504\r\n";  // «15,50»
  Conectar();
  // 80 % of $ 20,00 is $ 16,00. The logged 15.504 counts as 15,50, and the first minute at 1.0
  // takes the month to 16,50.
  Pulsos(60);
  EXPECT_EQ(Avisos(), std::vector<std::string>{
                          "AvisarLimite Límite de gasto | Este mes lleva gastados $ 16,50 de su límite de $ 20,00."});
  // Reaches 19,50: above the 80 % mark but below the limit, so the first notice is not repeated.
  Pulsos(3 * 60);
  EXPECT_EQ(Avisos().size(), 1u);
  Pulsos(60);  // 15,50 + 5,00
  EXPECT_EQ(Avisos().back(),
            "AvisarLimite Límite de gasto | Este mes llegó a su límite de gasto de $ 20,00: lleva gastados $ 20,50.");
  Pulsos(5 * 60);
  EXPECT_EQ(Avisos().size(), 2u);
  EXPECT_TRUE(e.temporizador.activo);  // avisar no corta
  EXPECT_TRUE(e.dialogos.mensajes.empty());

  // La conexión siguiente empieza con el 80 % ya pasado y el límite ya alcanzado: se pregunta.
  Cortar();
  // Queues a yes for the question that appears because the month already stands at 15,50 + 10,00 =
  // 25,50, the last part read from the record just written.
  e.dialogos.siNo = {true};
  Conectar();
  ASSERT_EQ(e.dialogos.preguntasSiNo.size(), 1u);
  EXPECT_EQ(e.dialogos.preguntasSiNo[0].texto,
            "Este mes ya llegó al límite de gasto ($ 20,00): lleva gastados $ 25,50.\n\n¿Conectar igual?");
  EXPECT_EQ(e.marcado.marcados, 2);
  Pulsos(120);
  EXPECT_EQ(Avisos().size(), 2u);  // ya se sabía: nada más
}

TEST_F(ConLimite, ConElLimiteYaAlcanzadoCortarNoMarcaYAvisarPregunta) {
  // The month's total equals the limit exactly, and that already counts as having reached it.
  e.disco.archivos[log] = "#2026-12-22 10:00:00#,#2026-12-22 11:00:00#,60,20\r\n";
  estado.limite = {2000, AccionLimite::Cortar};
  Conectar();
  EXPECT_EQ(e.marcado.marcados, 0);
  ASSERT_EQ(e.dialogos.mensajes.size(), 1u);
  EXPECT_EQ(e.dialogos.mensajes[0].texto,
            "No se conecta. Este mes ya llegó al límite de gasto ($ 20,00): lleva gastados $ 20,00.");
  EXPECT_FALSE(e.temporizador.activo);

  estado.limite = {2000, AccionLimite::Avisar};
  Conectar();  // sin respuesta preparada: "No"
  // With the notify action the decision is left to the user, and dialling waits for the answer. A
  // refusal leaves the window untouched.
  EXPECT_EQ(e.dialogos.preguntasSiNo.size(), 1u);
  EXPECT_EQ(e.marcado.marcados, 0);
  EXPECT_TRUE(vista.llamadas.empty());

  // Por debajo del límite se marca sin preguntar.
  estado.limite = {2001, AccionLimite::Cortar};
  Conectar();
  EXPECT_EQ(e.marcado.marcados, 1);
  EXPECT_EQ(e.dialogos.preguntasSiNo.size(), 1u);
}

TEST_F(ConLimite, SinLimiteNiSeLeeElRegistroAlConectar) {
  // A prepared read error acts as a tripwire: without a limit, connecting must go through with no
  // message although the log cannot be read.
  e.disco.fallaLeer[log] = "no debería leerse";
  Conectar();
  Pulsos(61);
  EXPECT_TRUE(Avisos().empty());
  EXPECT_TRUE(e.dialogos.mensajes.empty());
  EXPECT_EQ(e.marcado.marcados, 1);
}

}  // namespace
