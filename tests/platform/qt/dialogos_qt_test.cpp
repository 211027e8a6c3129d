// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogos_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QWidget>

#include <functional>
#include <vector>

#include "cuadros.h"
#include "textos.h"

namespace {

// The handler is registered before the call because PedirTexto does not return until its box is
// closed. The lambda runs while the call is still waiting, and the checks on what was seen come
// once it has returned.
TEST(DialogosQt, PedirTextoMuestraPreguntaTituloYRespuestaPropuesta) {
  QWidget ventana;
  DialogosQt dialogos(&ventana);
  VigiaDeCuadros vigia;
  QString propuesta;
  vigia.Responder("PedirTexto", [&](QWidget* cuadro) {
    auto* entrada = qobject_cast<QInputDialog*>(cuadro);
    // Read before any key is typed, since the typing below overwrites the proposed value.
    propuesta = entrada->textValue();
    QLineEdit* campo = cuadro->findChild<QLineEdit*>();
    // Selecting everything makes the keys replace the proposal. Without it they would be inserted
    // into 0,0125 and the answer could not be 0,02.
    campo->selectAll();
    QTest::keyClicks(campo, "0,02");
    BotonConTexto(cuadro, "Aceptar")->click();
  });

  const std::optional<std::string> respuesta = dialogos.PedirTexto(textos::kPreguntaAlta, "Configurando", "0,0125");

  EXPECT_EQ(respuesta, "0,02");
  EXPECT_EQ(propuesta, "0,0125");
  // An ASSERT and not an EXPECT: with no box recorded, taking element 0 below would read past the
  // end of the list.
  ASSERT_EQ(vigia.vistos().size(), 1u);
  const CuadroVisto& visto = vigia.vistos()[0];
  EXPECT_EQ(visto.titulo, "Configurando");
  EXPECT_EQ(visto.texto, textos::kPreguntaAlta);
  EXPECT_EQ(visto.botones, QStringList({"Aceptar", "Cancelar"}));
  EXPECT_EQ(visto.padre, &ventana);
  EXPECT_FALSE(visto.abandonado);
}

// Three outcomes are told apart: the text as it stands, nullopt for a cancelled box, and an empty
// string for a box accepted with nothing in it. The answer is plain text, so 0,0118 keeps its
// comma. No parent window is given here.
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
  // Each row pairs the program's own icon value with the Qt icon the box must carry: Exclamacion
  // gives Warning and Ninguno gives NoIcon.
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
    // The parent is set after construction here, and the box must still hang from that window,
    // just as when it is passed to the constructor.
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
    // Abandonar is called from inside the handler, while PedirTexto is still waiting on its box.
    // No button is pressed, so the nullopt can only come from that closing.
    vigia.Responder("PedirTexto", [&](QWidget*) { dialogos.Abandonar(); });
    EXPECT_EQ(dialogos.PedirTexto("¿Cuánto?", "Configurando", "0,0118"), std::nullopt);
    ASSERT_EQ(vigia.vistos().size(), 1u);
    EXPECT_FALSE(vigia.vistos()[0].abandonado);
  }
  {
    VigiaDeCuadros vigia;
    vigia.Responder("MostrarMensaje", [&](QWidget*) { dialogos.Abandonar(); });
    // There is no answer to compare, so the proof is that the call comes back and that exactly one
    // box was seen.
    dialogos.MostrarMensaje("El archivo de tarifas net.cfg está dañado…", Botones::Aceptar, Icono::Exclamacion,
                            "Cronotasa");
    ASSERT_EQ(vigia.vistos().size(), 1u);
    EXPECT_FALSE(vigia.vistos()[0].abandonado);
  }
  // Sin cuadros abiertos no hace nada, y el siguiente se muestra como siempre.
  dialogos.Abandonar();
  VigiaDeCuadros vigia;
  vigia.Responder("PedirTexto", [](QWidget* cuadro) { BotonConTexto(cuadro, "Aceptar")->click(); });
  // Had the Abandonar with no open box left a cancellation pending, this would give nullopt
  // instead of the accepted 0,0118.
  EXPECT_EQ(dialogos.PedirTexto("¿Cuánto?", "Configurando", "0,0118"), "0,0118");
}

TEST(DialogosQt, EditarTextoMuestraElTextoYDevuelveLoEscritoConLf) {
  QWidget ventana;
  DialogosQt dialogos(&ventana);
  {
    VigiaDeCuadros vigia;
    QString mostrado;
    vigia.Responder("EditarTexto", [&](QWidget* cuadro) {
      auto* editor = cuadro->findChild<QPlainTextEdit*>();
      mostrado = editor->toPlainText();
      // El teclado empieza en el texto: es lo que tiene el foco del cuadro en cuanto está activo.
      EXPECT_EQ(cuadro->focusWidget(), editor);
      editor->selectAll();
      QTest::keyClicks(editor, "lun-vie 22:00-08:00");
      QTest::keyClick(editor, Qt::Key_Return);
      // The accented line goes in as text and not as key presses. No line break is typed after it,
      // yet the result expected below ends in one: EditarTexto closes the last line itself.
      editor->insertPlainText(QStringLiteral("sáb 13:00-24:00"));
      BotonConTexto(cuadro, "Aceptar")->click();
    });
    EXPECT_EQ(dialogos.EditarTexto("Horario de hora baja", "Una franja por línea.", "# ejemplo\n"),
              "lun-vie 22:00-08:00\nsáb 13:00-24:00\n");
    EXPECT_EQ(mostrado, QStringLiteral("# ejemplo\n"));
    ASSERT_EQ(vigia.vistos().size(), 1u);
    EXPECT_EQ(vigia.vistos()[0].titulo, "Horario de hora baja");
    EXPECT_EQ(vigia.vistos()[0].botones, QStringList({"Aceptar", "Cancelar"}));
    EXPECT_EQ(vigia.vistos()[0].padre, &ventana);
  }
  // Three ways out of the editor, the Cancelar button, Escape and Abandonar, must all give
  // nullopt.
  for (const auto& cerrar :
       std::vector<std::function<void(QWidget*)>>{[](QWidget* cuadro) { BotonConTexto(cuadro, "Cancelar")->click(); },
                                                  [](QWidget* cuadro) { QTest::keyClick(cuadro, Qt::Key_Escape); },
                                                  [&dialogos](QWidget*) { dialogos.Abandonar(); }}) {
    VigiaDeCuadros vigia;
    vigia.Responder("EditarTexto", [&](QWidget* cuadro) {
      // The text is changed before closing, so the test also shows that an edit already begun is
      // dropped and not returned.
      QTest::keyClicks(cuadro->findChild<QPlainTextEdit*>(), "x");
      cerrar(cuadro);
    });
    EXPECT_EQ(dialogos.EditarTexto("Límite de gasto", "Una línea.", "20.00,avisar\n"), std::nullopt);
    EXPECT_EQ(vigia.vistos().size(), 1u);
  }
}

TEST(DialogosQt, PreguntarEsSiONoYEscapeEsNo) {
  const struct {
    const char* boton;
    // The null button stands for the Escape key, which must answer the same as No.
    bool respuesta;
  } casos[] = {{"Sí", true}, {"No", false}, {nullptr, false}};
  for (const auto& caso : casos) {
    DialogosQt dialogos;
    VigiaDeCuadros vigia;
    vigia.Responder("Preguntar", [&](QWidget* cuadro) {
      if (caso.boton) {
        BotonConTexto(cuadro, caso.boton)->click();
      } else {
        QTest::keyClick(cuadro, Qt::Key_Escape);
      }
    });
    EXPECT_EQ(dialogos.Preguntar("¿Conectar igual?", "Cronotasa"), caso.respuesta)
        << (caso.boton ? caso.boton : "Escape");
    ASSERT_EQ(vigia.vistos().size(), 1u);
    EXPECT_EQ(vigia.vistos()[0].texto, "¿Conectar igual?");
    // The list comparison depends on order, so swapping the two buttons would fail here even with
    // the same labels.
    EXPECT_EQ(vigia.vistos()[0].botones, QStringList({"No", "Sí"}));
  }
}

}  // namespace
