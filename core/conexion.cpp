// SPDX-License-Identifier: GPL-3.0-or-later
#include "conexion.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "estado.h"
#include "limite.h"
#include "medidor.h"
#include "numero.h"
#include "puertos.h"
#include "registro.h"
#include "vista.h"

namespace {

constexpr const char* kTitulo = "Cronotasa";

// Con límite: lo gastado este mes hasta ahora, leído del registro una sola vez antes de marcar (el
// pulso no toca archivos). Con el límite ya alcanzado, "cortar" no deja marcar y "avisar" pregunta.
bool PrepararLimite(EstadoSesion& estado, Puertos& puertos) {
  const LecturaRegistros lectura = LeerRegistros(puertos.disco, estado.strRutaRegistro);
  estado.curGastoMesPrevio = CentavosDelMes(lectura.registros, puertos.reloj.Ahora());
  estado.umbralAvisado = UmbralAlcanzado(estado.limite, estado.curGastoMesPrevio);
  if (estado.umbralAvisado != UmbralLimite::Lleno) return true;
  const std::string texto = TextoLimiteAlcanzado(puertos.regional, estado.limite, estado.curGastoMesPrevio);
  if (estado.limite.accion == AccionLimite::Cortar) {
    puertos.dialogos.MostrarMensaje(texto, Botones::Aceptar, Icono::Exclamacion, kTitulo);
    return false;
  }
  return puertos.dialogos.Preguntar(texto, kTitulo);
}

}  // namespace

void Conectar(EstadoSesion& estado, VistaPrincipal& vista, Puertos& puertos) {
  if (estado.limite.Activo() && !PrepararLimite(estado, puertos)) return;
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
  if (aviso) puertos.dialogos.MostrarMensaje(*aviso, Botones::Aceptar, Icono::Exclamacion, kTitulo);
}

// Al completarse un minuto, con límite: el aviso del 80 % y el de llegar, una vez cada uno; con
// "cortar", llegar cuelga como "Cortar" (el registro primero) y después dice por qué.
void VigilarLimite(EstadoSesion& estado, VistaPrincipal& vista, Puertos& puertos) {
  const std::int64_t conexion = CentavosMostrados(estado.sngGasto).value_or(std::numeric_limits<std::int64_t>::max());
  const std::int64_t gastado = estado.curGastoMesPrevio > std::numeric_limits<std::int64_t>::max() - conexion
                                   ? std::numeric_limits<std::int64_t>::max()
                                   : estado.curGastoMesPrevio + conexion;
  const UmbralLimite umbral = UmbralAlcanzado(estado.limite, gastado);
  if (umbral <= estado.umbralAvisado) return;
  estado.umbralAvisado = umbral;
  if (umbral == UmbralLimite::Lleno && estado.limite.accion == AccionLimite::Cortar) {
    const auto aviso = CortarSinAvisar(estado, vista, puertos);
    puertos.dialogos.MostrarMensaje(TextoCorteLimite(puertos.regional, estado.limite), Botones::Aceptar,
                                    Icono::Exclamacion, kTitulo);
    AvisarRegistroPerdido(puertos, aviso);
    return;
  }
  vista.AvisarLimite("Límite de gasto", TextoAvisoLimite(puertos.regional, estado.limite, gastado, umbral));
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
  const int32_t cobrados = estado.lngMinutosCobrados;
  const TextosMedidor textos = AvanzarMedidor(estado, puertos.regional, objetivo - contados);
  vista.MostrarTiempo(textos.tiempo);
  vista.MostrarGasto(textos.gasto);
  vista.MostrarTooltip(textos.tooltip);
  if (estado.limite.Activo() && estado.lngMinutosCobrados != cobrados) VigilarLimite(estado, vista, puertos);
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
