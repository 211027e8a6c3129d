// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// Se crea antes que la QApplication y se suelta después. La ventana es chica y cada segundo cambian
// unas pocas cifras: mandar esos píxeles por el socket de X cuesta menos que la memoria compartida, que
// obliga a esperar al servidor antes de cada dibujo. Los píxeles son los mismos; quien pidió otra cosa
// en el entorno la conserva, y los procesos hijos no heredan el pedido. Fuera de X no hace nada.
class SinMemoriaCompartidaDeX {
 public:
  SinMemoriaCompartidaDeX() : elegida_(qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) {
    if (!elegida_) qputenv("QT_XCB_NO_MITSHM", "1");
  }
  SinMemoriaCompartidaDeX(const SinMemoriaCompartidaDeX&) = delete;
  SinMemoriaCompartidaDeX& operator=(const SinMemoriaCompartidaDeX&) = delete;
  ~SinMemoriaCompartidaDeX() { Soltar(); }

  // La conexión con X ya eligió al crearse la aplicación.
  void Soltar() {
    if (!elegida_) qunsetenv("QT_XCB_NO_MITSHM");
    elegida_ = true;
  }

 private:
  bool elegida_;
};
