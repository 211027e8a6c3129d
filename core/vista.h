// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// Lo que el núcleo le pide a la ventana principal.
class VistaPrincipal {
 public:
  virtual ~VistaPrincipal() = default;
  virtual void MostrarTiempo(const std::string& texto) = 0;
  virtual void MostrarGasto(const std::string& texto) = 0;
  virtual void MostrarTooltip(const std::string& texto) = 0;
  virtual void MostrarConectado() = 0;
  virtual void MostrarDesconectado() = 0;
  virtual void DeshabilitarConectar() = 0;
  virtual void DeshabilitarInforme() = 0;
  // Precios válidos después de uno rechazado: el comando de conexión vuelve a responder.
  virtual void HabilitarConectar() = 0;
  virtual void CentrarEnPantalla() = 0;
  virtual void ColocarIcono() = 0;
  virtual void Ocultar() = 0;
  virtual void Mostrar() = 0;
  // La línea se cortó sola: un aviso que llegue aunque la ventana esté oculta (el área de
  // notificación, o la barra de tareas si no hay).
  virtual void AvisarLineaCortada(const std::string& titulo, const std::string& texto) = 0;
  // Lo gastado en el mes se acerca al límite o llegó: un aviso del área de notificación, o un
  // cuadro que no detiene al medidor si no hay área.
  virtual void AvisarLimite(const std::string& titulo, const std::string& texto) = 0;
};
