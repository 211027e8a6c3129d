// SPDX-License-Identifier: GPL-3.0-or-later
// Un gestor de sesión X (XSMP) mínimo para las pruebas de punta a punta: lo que hace el escritorio
// al cerrar la sesión, sin escritorio. Escucha en un socket local propio, acepta a cualquiera de esta
// máquina, y se maneja por la entrada estándar:
//   fin      → SaveYourself de apagado (global, con interacción) a cada cliente; cuando todos
//              responden SaveYourselfDone, Die.
//   morir    → Die enseguida, sin pedir antes que se guarde (un cierre forzado).
// Escribe en la salida estándar, una por línea: "SESSION_MANAGER=<dirección>" y "listo" al empezar,
// y luego "registrado", "guardado", "muerte" y "cerrado" a medida que pasan. Termina cuando se
// cierra su entrada estándar.

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int MAX_CLIENTES = 16;

struct Cliente {
  SmsConn sms = nullptr;
  IceConn ice = nullptr;
  bool registrado = false;
  bool guardando = false;
};

Cliente clientes[MAX_CLIENTES];
// Todas las conexiones ICE aceptadas, también las que todavía no abrieron la sesión.
IceConn conexiones[MAX_CLIENTES];
int apagando = 0;

void QuitarConexion(IceConn ice) {
  for (int i = 0; i < MAX_CLIENTES; ++i) {
    if (conexiones[i] == ice) conexiones[i] = nullptr;
  }
}

void Decir(const char* linea) {
  std::printf("%s\n", linea);
  std::fflush(stdout);
}

Bool AceptarLocal(char* host) {
  (void)host;
  return True;
}

Status Registrar(SmsConn sms, SmPointer datos, char* anterior) {
  Cliente* c = static_cast<Cliente*>(datos);
  std::free(anterior);
  char* id = SmsGenerateClientID(sms);
  SmsRegisterClientReply(sms, id);
  std::free(id);
  c->registrado = true;
  Decir("registrado");
  return 1;
}

void PedidoDeInteraccion(SmsConn sms, SmPointer datos, int tipo) {
  (void)datos;
  (void)tipo;
  SmsInteract(sms);
}

void InteraccionHecha(SmsConn sms, SmPointer datos, Bool cancelar) {
  (void)sms;
  (void)datos;
  if (cancelar) Decir("cancelado");
}

void PedidoDeGuardar(SmsConn sms, SmPointer datos, int tipo, Bool apagar, int estilo, Bool rapido, Bool global) {
  (void)sms;
  (void)datos;
  (void)tipo;
  (void)apagar;
  (void)estilo;
  (void)rapido;
  (void)global;
}

void PedidoDeFase2(SmsConn sms, SmPointer datos) {
  (void)datos;
  SmsSaveYourselfPhase2(sms);
}

void MorirSiTodosGuardaron(void) {
  for (int i = 0; i < MAX_CLIENTES; ++i) {
    if (clientes[i].sms && clientes[i].guardando) return;
  }
  for (int i = 0; i < MAX_CLIENTES; ++i) {
    if (clientes[i].sms && clientes[i].registrado) SmsDie(clientes[i].sms);
  }
  apagando = 0;
  Decir("muerte");
}

void Guardado(SmsConn sms, SmPointer datos, Bool exito) {
  (void)sms;
  (void)exito;
  Cliente* c = static_cast<Cliente*>(datos);
  c->guardando = false;
  Decir("guardado");
  if (apagando) MorirSiTodosGuardaron();
}

void Olvidar(Cliente* c) {
  if (!c->sms) return;
  SmsCleanUp(c->sms);
  IceSetShutdownNegotiation(c->ice, False);
  IceCloseConnection(c->ice);
  QuitarConexion(c->ice);
  *c = Cliente{};
  Decir("cerrado");
  if (apagando) MorirSiTodosGuardaron();
}

void Cerrar(SmsConn sms, SmPointer datos, int cuantos, char** motivos) {
  (void)sms;
  SmFreeReasons(cuantos, motivos);
  Olvidar(static_cast<Cliente*>(datos));
}

void FijarPropiedades(SmsConn sms, SmPointer datos, int cuantas, SmProp** propiedades) {
  (void)sms;
  (void)datos;
  for (int i = 0; i < cuantas; ++i) SmFreeProperty(propiedades[i]);
  std::free(propiedades);
}

void BorrarPropiedades(SmsConn sms, SmPointer datos, int cuantas, char** nombres) {
  (void)sms;
  (void)datos;
  for (int i = 0; i < cuantas; ++i) std::free(nombres[i]);
  std::free(nombres);
}

void LeerPropiedades(SmsConn sms, SmPointer datos) {
  (void)datos;
  SmsReturnProperties(sms, 0, nullptr);
}

Status NuevoCliente(SmsConn sms, SmPointer datosGestor, unsigned long* mascara, SmsCallbacks* llamadas,
                    char** motivoRechazo) {
  (void)datosGestor;
  Cliente* c = nullptr;
  for (int i = 0; i < MAX_CLIENTES && !c; ++i) {
    if (!clientes[i].sms) c = &clientes[i];
  }
  if (!c) {
    *motivoRechazo = static_cast<char*>(std::malloc(32));
    std::strcpy(*motivoRechazo, "demasiados clientes");
    return 0;
  }
  c->sms = sms;
  c->ice = SmsGetIceConnection(sms);
  *llamadas = SmsCallbacks{};
  llamadas->register_client.callback = Registrar;
  llamadas->register_client.manager_data = c;
  llamadas->interact_request.callback = PedidoDeInteraccion;
  llamadas->interact_request.manager_data = c;
  llamadas->interact_done.callback = InteraccionHecha;
  llamadas->interact_done.manager_data = c;
  llamadas->save_yourself_request.callback = PedidoDeGuardar;
  llamadas->save_yourself_request.manager_data = c;
  llamadas->save_yourself_phase2_request.callback = PedidoDeFase2;
  llamadas->save_yourself_phase2_request.manager_data = c;
  llamadas->save_yourself_done.callback = Guardado;
  llamadas->save_yourself_done.manager_data = c;
  llamadas->close_connection.callback = Cerrar;
  llamadas->close_connection.manager_data = c;
  llamadas->set_properties.callback = FijarPropiedades;
  llamadas->set_properties.manager_data = c;
  llamadas->delete_properties.callback = BorrarPropiedades;
  llamadas->delete_properties.manager_data = c;
  llamadas->get_properties.callback = LeerPropiedades;
  llamadas->get_properties.manager_data = c;
  *mascara = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
             SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
             SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
             SmsGetPropertiesProcMask;
  return 1;
}

void Apagar(void) {
  apagando = 1;
  int alguno = 0;
  for (int i = 0; i < MAX_CLIENTES; ++i) {
    if (clientes[i].sms && clientes[i].registrado) {
      clientes[i].guardando = true;
      SmsSaveYourself(clientes[i].sms, SmSaveBoth, True, SmInteractStyleAny, False);
      alguno = 1;
    }
  }
  if (!alguno) MorirSiTodosGuardaron();
}

}  // namespace

// Sin esto, ICE termina el proceso cuando un cliente se va sin despedirse (el programa que sale
// mientras se lo lee): aquí eso es una conexión más que se cierra.
void SinSalirPorErrorDeEntradaSalida(IceConn) {}

int main() {
  IceSetIOErrorHandler(SinSalirPorErrorDeEntradaSalida);
  // Die a un cliente que ya se fue no debe matar al gestor.
  std::signal(SIGPIPE, SIG_IGN);
  char error[256] = "";
  if (!SmsInitialize("cronotasa-pruebas", "1", NuevoCliente, nullptr, AceptarLocal, sizeof error, error)) {
    std::fprintf(stderr, "SmsInitialize: %s\n", error);
    return 1;
  }
  int cuantos = 0;
  IceListenObj* escuchas = nullptr;
  if (!IceListenForConnections(&cuantos, &escuchas, sizeof error, error)) {
    std::fprintf(stderr, "IceListenForConnections: %s\n", error);
    return 1;
  }
  // Solo el transporte local (socket abstracto): los de red y el archivo en /tmp se cierran enseguida.
  IceListenObj locales[8];
  int cuantosLocales = 0;
  for (int i = 0; i < cuantos; ++i) {
    char* id = IceGetListenConnectionString(escuchas[i]);
    if (std::strncmp(id, "local/", 6) == 0 && cuantosLocales < 8) {
      locales[cuantosLocales++] = escuchas[i];
      IceSetHostBasedAuthProc(escuchas[i], AceptarLocal);
    } else {
      const char* archivo = std::strncmp(id, "unix/", 5) == 0 ? std::strchr(id, ':') : nullptr;
      if (archivo) unlink(archivo + 1);
      close(IceGetListenConnectionNumber(escuchas[i]));
    }
    std::free(id);
  }
  if (cuantosLocales == 0) {
    std::fprintf(stderr, "sin transporte local\n");
    return 1;
  }
  char* direccion = IceComposeNetworkIdList(cuantosLocales, locales);
  std::printf("SESSION_MANAGER=%s\n", direccion);
  std::free(direccion);
  Decir("listo");

  char linea[64];
  for (;;) {
    struct pollfd fds[1 + MAX_CLIENTES + MAX_CLIENTES];
    IceConn deFd[1 + MAX_CLIENTES + MAX_CLIENTES];
    int n = 0;
    fds[n] = pollfd{STDIN_FILENO, POLLIN, 0};
    deFd[n++] = nullptr;
    const int primeraEscucha = n;
    for (int i = 0; i < cuantosLocales; ++i) {
      fds[n] = pollfd{IceGetListenConnectionNumber(locales[i]), POLLIN, 0};
      deFd[n++] = nullptr;
    }
    const int primeraConexion = n;
    for (int i = 0; i < MAX_CLIENTES; ++i) {
      if (!conexiones[i]) continue;
      fds[n] = pollfd{IceConnectionNumber(conexiones[i]), POLLIN, 0};
      deFd[n++] = conexiones[i];
    }
    if (poll(fds, (nfds_t)n, -1) < 0) continue;

    if (fds[0].revents) {
      if (!std::fgets(linea, sizeof linea, stdin)) break;
      if (std::strncmp(linea, "fin", 3) == 0) Apagar();
      if (std::strncmp(linea, "morir", 5) == 0) MorirSiTodosGuardaron();
    }
    for (int k = primeraEscucha; k < primeraConexion; ++k) {
      if (!(fds[k].revents & POLLIN)) continue;
      IceAcceptStatus estado;
      IceConn ice = IceAcceptConnection(locales[k - primeraEscucha], &estado);
      if (!ice) continue;
      int lugar = -1;
      for (int i = 0; i < MAX_CLIENTES && lugar < 0; ++i) {
        if (!conexiones[i]) lugar = i;
      }
      if (lugar < 0) {
        IceCloseConnection(ice);
        continue;
      }
      conexiones[lugar] = ice;
    }
    for (int k = primeraConexion; k < n; ++k) {
      if (!fds[k].revents) continue;
      IceConn ice = deFd[k];
      if (IceProcessMessages(ice, nullptr, nullptr) != IceProcessMessagesIOError) continue;
      Cliente* c = nullptr;
      for (int i = 0; i < MAX_CLIENTES && !c; ++i) {
        if (clientes[i].sms && clientes[i].ice == ice) c = &clientes[i];
      }
      if (c) {
        Olvidar(c);
      } else {
        IceSetShutdownNegotiation(ice, False);
        IceCloseConnection(ice);
        QuitarConexion(ice);
      }
    }
  }
  return 0;
}
