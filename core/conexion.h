// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct EstadoSesion;
class VistaPrincipal;
struct Puertos;

void Conectar(EstadoSesion& estado, VistaPrincipal& vista, Puertos& puertos);
void Cortar(EstadoSesion& estado, VistaPrincipal& vista, Puertos& puertos);
void PulsoMedidor(EstadoSesion& estado, VistaPrincipal& vista, Puertos& puertos);
void PedirCierre(Puertos& puertos);

// Cuando el sistema termina el programa (fin de la sesión, una señal): si hay una conexión
// medida, la corta como el usuario, para que su costo quede registrado y la línea no siga abierta;
// si no, abandona el marcado que esté en curso.
void CortarAlSalir(EstadoSesion& estado, VistaPrincipal& vista, Puertos& puertos);
