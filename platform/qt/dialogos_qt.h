// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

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
  bool Preguntar(const std::string& texto, const std::string& titulo) override;
  // Un QDialog con la explicación, un QPlainTextEdit de letra fija y "Aceptar" y "Cancelar".
  std::optional<std::string> EditarTexto(const std::string& titulo, const std::string& explicacion,
                                         const std::string& texto) override;
  // Cierra los cuadros abiertos como si se los cancelara: el programa termina.
  void Abandonar();

 private:
  QWidget* Padre() const;
  int Ejecutar(QDialog& cuadro);

  QPointer<QWidget> padre_;
  std::function<QWidget*()> elegir_;
  std::vector<QPointer<QDialog>> abiertos_;
};
