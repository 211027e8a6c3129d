// SPDX-License-Identifier: GPL-3.0-or-later
#include "marcado_wininet.h"

#include <windows.h>
#include <wininet.h>

// Sin banderas y sin ventana padre: el marcador del sistema elige la conexión y habla con el usuario.
bool MarcadoWininet::Marcar() { return InternetAutodial(0, nullptr) != FALSE; }

bool MarcadoWininet::EstaConectado() {
  DWORD banderas = 0;  // la llamada la llena; solo interesa el resultado
  return InternetGetConnectedState(&banderas, 0) != FALSE;
}

void MarcadoWininet::Colgar() { InternetAutodialHangup(0); }
