// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>

#include "puertos.h"

// QInputDialog y QMessageBox, modales, sobre la ventana dada (o ninguna, antes de que exista).
class DialogosQt final : public Dialogos {
 public:
  explicit DialogosQt(QWidget* padre = nullptr) : padre_(padre) {}
  void FijarPadre(QWidget* padre) { padre_ = padre; }
  // La ventana de cada cuadro, elegida al abrirlo (la que está a la vista); nada: la fijada.
  void ElegirPadre(std::function<QWidget*()> elegir) { elegir_ = std::move(elegir); }
  std::optional<std::string> PedirTexto(const std::string& pregunta, const std::string& titulo,
                                        const std::string& predeterminado) override;
  void MostrarMensaje(const std::string& texto, Botones botones, Icono icono, const std::string& titulo) override;

 private:
  QWidget* Padre() const;

  QPointer<QWidget> padre_;
  std::function<QWidget*()> elegir_;
};
