// SPDX-License-Identifier: GPL-3.0-or-later
// Se compila y se enlaza con la biblioteca del adaptador sola (Qt Core y DBus), nunca se corre: si
// el adaptador usara un widget, el enlace fallaría. Construirlo obliga al enlazador a traerlo entero.
#include <string>

#include "marcado_nm.h"
#include "nulos.h"

int main(int argc, char**) {
  if (argc > 0) return 0;
  DialogosNulos dialogos;
  ProgresoNulo progreso;
  MarcadoNetworkManager marcado(dialogos, progreso);
  return marcado.Marcar() ? 0 : 1;
}
