// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QLocale>

#include "dialogos_qt.h"
#include "disco_con_diagnostico.h"
#include "estado.h"
#include "fin_forzado.h"
#include "frm_main.h"
#include "icono.h"
#include "progreso_qt.h"
#include "puertos.h"
#include "regional_qt.h"
#include "servicios_qt.h"
#include "sistema.h"
#include "traducciones_qt.h"

int main(int argc, char* argv[]) {
  QApplication aplicacion(argc, argv);
  QApplication::setApplicationName(QStringLiteral("cronotasa"));
  // Oculta en el área de notificación, o con el informe recién cerrado, el programa sigue.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(IconoDelPrograma());
  CargarTraduccionesDeQt(aplicacion);

  EstadoSesion estado;
  frmMain ventana(estado);

  // Los precios se preguntan antes de que la ventana exista en pantalla: sin padre hasta entonces.
  DialogosQt dialogos;
  ProgresoQt progreso(&ventana);
  MarcadoDelSistema marcado(dialogos, progreso);
  TemporizadorQt temporizador(ventana.Temporizador());
  RelojQt reloj;
  RegionalQt regional(QLocale::system());
  DiscoDelSistema discoDelSistema;
  DiscoConDiagnostico disco(discoDelSistema);
  ProgramaQt programa;
  Puertos puertos{marcado, temporizador, dialogos, reloj, regional, disco, programa};

  // Un pedido de terminar cierra el cuadro abierto; en el arranque, las preguntas se dejan.
  QObject::connect(&programa, &ProgramaQt::Terminando, [&dialogos] { dialogos.Abandonar(); });

  ventana.Usar(puertos);
  AtenderFinForzado(aplicacion, ventana);
  ventana.Cargar(DirectoriosDelPrograma());
  // Pedido durante el arranque: exec() ya no lo vería, y no hay nada que cortar ni guardar.
  if (programa.TerminacionPedida()) return 0;
  dialogos.FijarPadre(&ventana);
  dialogos.ElegirPadre([&ventana] { return ventana.VentanaDeLosMensajes(); });
  ventana.show();
  return QApplication::exec();
}
