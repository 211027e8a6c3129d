// SPDX-License-Identifier: GPL-3.0-or-later
#include "conexion.h"

#include <cstdint>
#include <optional>
#include <string>

#include "estado.h"
#include "medidor.h"
#include "puertos.h"
#include "registro.h"
#include "vista.h"

void Conectar(EstadoSesion& estado, VistaPrincipal& vista, Puertos& puertos) {
  if (!puertos.marcado.Marcar()) return;
  estado.dtmComienzo = puertos.reloj.Ahora();
  estado.durComienzoMonotono = puertos.reloj.Monotono();
  puertos.temporizador.Iniciar();
  vista.MostrarConectado();
}

namespace {

// Cuelga y deja todo desconectado; devuelve el aviso de un registro que no se pudo guardar, que
// se muestra recién después, para que la línea no quede abierta, y cobrando, mientras el cuadro espera.
std::optional<std::string> CortarSinAvisar(EstadoSesion& estado, VistaPrincipal& vista, Puertos& puertos) {
  std::optional<RegistroSesion> registro;
  std::optional<std::string> motivo;
  if (estado.sngGasto > 0) {
    registro = RegistroSesion{estado.dtmComienzo, puertos.reloj.Ahora(), static_cast<float>(estado.lngMinutosCobrados),
                              estado.sngGasto};
    motivo = AgregarRegistro(puertos.disco, estado.strRutaRegistro, *registro);
  }
  ReiniciarMedidor(estado);
  puertos.marcado.Colgar();
  puertos.temporizador.Detener();
  vista.MostrarDesconectado();
  vista.MostrarTooltip("Cronotasa (Desconectado)");
  if (!motivo) return std::nullopt;
  const Regional& regional = puertos.regional;
  return "No se pudo guardar la conexión en activity.log: " + *motivo + "\n\n" +
         "Comienzo: " + regional.TextoFechaHora(registro->Comienzo) + "\n" +
         "Fin: " + regional.TextoFechaHora(registro->Fin) + "\n" +
         "Minutos: " + regional.TextoNumero(registro->Minutos) + "\n" + "Gasto total: $ " +
         regional.TextoImporte(registro->Gasto);
}

void AvisarRegistroPerdido(Puertos& puertos, const std::optional<std::string>& aviso) {
  if (aviso) puertos.dialogos.MostrarMensaje(*aviso, Botones::Aceptar, Icono::Exclamacion, "Cronotasa");
}

}  // namespace

void PulsoMedidor(EstadoSesion& estado, VistaPrincipal& vista, Puertos& puertos) {
  if (!puertos.marcado.EstaConectado()) {
    // La línea se cayó sola: quien tiene la ventana oculta debe enterarse, con lo que costó.
    const std::string texto = TextoTiempo(estado) + "\n" + TextoGasto(estado, puertos.regional);
    const auto aviso = CortarSinAvisar(estado, vista, puertos);
    vista.AvisarLineaCortada("Se cortó la línea", texto);
    AvisarRegistroPerdido(puertos, aviso);
    return;
  }
  // Un pulso que llega tarde no pierde segundos cobrables y uno que llega antes no cuenta doble:
  // el medidor avanza hasta los segundos transcurridos desde la conexión, redondeados.
  const int64_t transcurridoMs = (puertos.reloj.Monotono() - estado.durComienzoMonotono).count();
  const int64_t objetivo = (transcurridoMs + 500) / 1000;
  const int64_t contados = int64_t{estado.intHoras} * 3600 + int64_t{estado.intMinutos} * 60 + estado.intSegundos;
  if (contados >= objetivo) return;
  // Todos los segundos que faltan de una vez: el tooltip alterna por lo que se muestra, no por segundo.
  const TextosMedidor textos = AvanzarMedidor(estado, puertos.regional, objetivo - contados);
  vista.MostrarTiempo(textos.tiempo);
  vista.MostrarGasto(textos.gasto);
  vista.MostrarTooltip(textos.tooltip);
}

void Cortar(EstadoSesion& estado, VistaPrincipal& vista, Puertos& puertos) {
  AvisarRegistroPerdido(puertos, CortarSinAvisar(estado, vista, puertos));
}

void PedirCierre(Puertos& puertos) {
  if (puertos.temporizador.EstaActivo()) {
    puertos.dialogos.MostrarMensaje("Debe cortar antes de cerrar el programa!", Botones::Aceptar, Icono::Exclamacion,
                                    "¡Atención!");
    return;
  }
  puertos.programa.Terminar();
}

void CortarAlSalir(EstadoSesion& estado, VistaPrincipal& vista, Puertos& puertos) {
  if (puertos.temporizador.EstaActivo()) {
    Cortar(estado, vista, puertos);
  } else {
    puertos.marcado.CancelarMarcado();  // si se estaba marcando, la línea no queda abierta y sin medir
  }
}
