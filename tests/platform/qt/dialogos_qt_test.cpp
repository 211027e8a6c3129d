// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogos_qt.h"

#include <gtest/gtest.h>

#include <QInputDialog>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include "cuadros.h"
#include "textos.h"

namespace {

TEST(DialogosQt, PedirTextoMuestraPreguntaTituloYRespuestaPropuesta) {
  QWidget ventana;
  DialogosQt dialogos(&ventana);
  VigiaDeCuadros vigia;
  QString propuesta;
  vigia.Responder("PedirTexto", [&](QWidget* cuadro) {
    auto* entrada = qobject_cast<QInputDialog*>(cuadro);
    propuesta = entrada->textValue();
    QLineEdit* campo = cuadro->findChild<QLineEdit*>();
    campo->selectAll();
    QTest::keyClicks(campo, "0,02");
    BotonConTexto(cuadro, "Aceptar")->click();
  });

  const std::optional<std::string> respuesta = dialogos.PedirTexto(textos::kPreguntaAlta, "Configurando", "0,0125");

  EXPECT_EQ(respuesta, "0,02");
  EXPECT_EQ(propuesta, "0,0125");
  ASSERT_EQ(vigia.vistos().size(), 1u);
  const CuadroVisto& visto = vigia.vistos()[0];
  EXPECT_EQ(visto.titulo, "Configurando");
  EXPECT_EQ(visto.texto, textos::kPreguntaAlta);
  EXPECT_EQ(visto.botones, QStringList({"Aceptar", "Cancelar"}));
  EXPECT_EQ(visto.padre, &ventana);
  EXPECT_FALSE(visto.abandonado);
}

TEST(DialogosQt, PedirTextoAceptadoSinCambiosDevuelveLaPropuestaYCancelarDevuelveNada) {
  DialogosQt dialogos;
  {
    VigiaDeCuadros vigia;
    vigia.Responder("PedirTexto", [](QWidget* cuadro) { BotonConTexto(cuadro, "Aceptar")->click(); });
    EXPECT_EQ(dialogos.PedirTexto("¿Cuánto?", "Configurando", "0,0118"), "0,0118");
  }
  {
    VigiaDeCuadros vigia;
    vigia.Responder("PedirTexto", [](QWidget* cuadro) { BotonConTexto(cuadro, "Cancelar")->click(); });
    EXPECT_EQ(dialogos.PedirTexto("¿Cuánto?", "Configurando", "0,0118"), std::nullopt);
    ASSERT_EQ(vigia.vistos().size(), 1u);
  }
  {
    // Escape también cancela.
    VigiaDeCuadros vigia;
    vigia.Responder("PedirTexto", [](QWidget* cuadro) { QTest::keyClick(cuadro, Qt::Key_Escape); });
    EXPECT_EQ(dialogos.PedirTexto("¿Cuánto?", "Configurando", "0,0118"), std::nullopt);
  }
  {
    // Una respuesta vaciada es una respuesta, no un «Cancelar».
    VigiaDeCuadros vigia;
    vigia.Responder("PedirTexto", [](QWidget* cuadro) {
      cuadro->findChild<QLineEdit*>()->clear();
      BotonConTexto(cuadro, "Aceptar")->click();
    });
    EXPECT_EQ(dialogos.PedirTexto("¿Cuánto?", "Configurando", "0,0118"), "");
  }
}

TEST(DialogosQt, MostrarMensajeConTextoTituloIconoYBotonAceptar) {
  const struct {
    const char* texto;
    Icono icono;
    const char* titulo;
    QMessageBox::Icon esperado;
  } casos[] = {
      {textos::kDebeCortar, Icono::Exclamacion, textos::kAtencion, QMessageBox::Warning},
      {textos::kSinPrecios, Icono::Ninguno, "Cronotasa", QMessageBox::NoIcon},
  };
  for (const auto& caso : casos) {
    QWidget ventana;
    DialogosQt dialogos;
    dialogos.FijarPadre(&ventana);
    VigiaDeCuadros vigia;
    vigia.Responder("MostrarMensaje", [](QWidget* cuadro) { BotonConTexto(cuadro, "Aceptar")->click(); });
    dialogos.MostrarMensaje(caso.texto, Botones::Aceptar, caso.icono, caso.titulo);
    ASSERT_EQ(vigia.vistos().size(), 1u) << caso.texto;
    const CuadroVisto& visto = vigia.vistos()[0];
    EXPECT_EQ(visto.texto, QString::fromUtf8(caso.texto));
    EXPECT_EQ(visto.titulo, QString::fromUtf8(caso.titulo));
    EXPECT_EQ(visto.icono, caso.esperado);
    EXPECT_EQ(visto.botones, QStringList({"Aceptar"}));
    EXPECT_EQ(visto.padre, &ventana);
    EXPECT_FALSE(visto.abandonado);
  }
}

TEST(DialogosQt, AbandonarCierraElCuadroAbiertoComoUnCancelar) {
  DialogosQt dialogos;
  {
    VigiaDeCuadros vigia;
    vigia.Responder("PedirTexto", [&](QWidget*) { dialogos.Abandonar(); });
    EXPECT_EQ(dialogos.PedirTexto("¿Cuánto?", "Configurando", "0,0118"), std::nullopt);
    ASSERT_EQ(vigia.vistos().size(), 1u);
    EXPECT_FALSE(vigia.vistos()[0].abandonado);
  }
  {
    VigiaDeCuadros vigia;
    vigia.Responder("MostrarMensaje", [&](QWidget*) { dialogos.Abandonar(); });
    dialogos.MostrarMensaje("El archivo de tarifas net.cfg está dañado…", Botones::Aceptar, Icono::Exclamacion,
                            "Cronotasa");
    ASSERT_EQ(vigia.vistos().size(), 1u);
    EXPECT_FALSE(vigia.vistos()[0].abandonado);
  }
  // Sin cuadros abiertos no hace nada, y el siguiente se muestra como siempre.
  dialogos.Abandonar();
  VigiaDeCuadros vigia;
  vigia.Responder("PedirTexto", [](QWidget* cuadro) { BotonConTexto(cuadro, "Aceptar")->click(); });
  EXPECT_EQ(dialogos.PedirTexto("¿Cuánto?", "Configurando", "0,0118"), "0,0118");
}

}  // namespace
