// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

struct EstadoSesion;
struct Puertos;

// Al arrancar, después de la tarifa: horario.cfg y limite.cfg, si están. Uno dañado se avisa una
// vez, con sus líneas, y no vale: todo a la hora alta, o sin límite.
void CargarOpciones(EstadoSesion& estado, Puertos& puertos);

// "Horario de hora baja…" y "Límite de gasto…", solo sin una conexión medida: el cuadro con el
// archivo; lo guardado vale desde la próxima conexión.
void EditarHorario(EstadoSesion& estado, Puertos& puertos);
void EditarLimite(EstadoSesion& estado, Puertos& puertos);

// Las líneas que el menú del ícono muestra sobre sus órdenes, calculadas al abrirlo: el precio que
// rige ahora, lo gastado hoy y en el mes según activity.log, y el límite si lo hay.
std::vector<std::string> CifrasAntesDeMarcar(const EstadoSesion& estado, Puertos& puertos);
