// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "puertos.h"

class Progreso;

// El marcador de acceso telefónico de Windows, por las funciones de wininet.
class MarcadoWininet final : public ServicioMarcado {
 public:
  // El marcador del sistema muestra su propio progreso y sus avisos: no usa los del programa.
  MarcadoWininet(Dialogos&, Progreso&) {}

  bool Marcar() override;
  bool EstaConectado() override;
  void Colgar() override;
  // InternetAutodial no vuelve hasta que el marcador termina: no hay nada que abandonar desde aquí.
  void CancelarMarcado() override {}
};
