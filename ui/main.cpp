// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QLocale>

#include <memory>

#include "arranque.h"
#include "copia_unica_qt.h"
#include "dialogos_qt.h"
#include "directorios_qt.h"
#include "disco_con_diagnostico.h"
#include "estado.h"
#include "fin_forzado.h"
#include "frm_main.h"
#include "icono.h"
#include "marcado_diferido.h"
#include "primera_pintura.h"
#include "programa_qt.h"
#include "progreso_qt.h"
#include "puertos.h"
#include "regional_qt.h"
#include "reloj_qt.h"
#include "sistema.h"
#include "temporizador_qt.h"
#include "traducciones_qt.h"
#include "transporte_x.h"

int main(int argc, char* argv[]) {
  SinMemoriaCompartidaDeX transporte;
  QApplication aplicacion(argc, argv);
  transporte.Soltar();
  QApplication::setApplicationName(QStringLiteral("cronotasa"));
  // Oculta en el área de notificación, o con el informe recién cerrado, el programa sigue.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(IconoDelPrograma());
  // El bus del sistema, después de que la ventana principal se vio.
  PrimeraPintura primera;
  CargarTraduccionesDeQt(aplicacion);

  // Los precios se preguntan antes de que la ventana exista en pantalla: sin padre hasta entonces.
  DialogosQt dialogos;
  DiscoDelSistema discoDelSistema;
  DiscoConDiagnostico disco(discoDelSistema);

  // Una copia por carpeta de datos: si ya hay otra, esta le pasa la ventana y termina sin preguntar,
  // leer ni tocar la línea.
  const DirectorioDeDatos directorio = ElegirDirectorio(disco, DirectoriosDelPrograma());
  CopiaUnicaQt copia;
  if (const auto salida = OcuparDirectorio(copia, dialogos, directorio.ruta)) return *salida;

  EstadoSesion estado;
  frmMain ventana(estado);
  primera.Esperar(ventana);
  QObject::connect(&copia, &CopiaUnicaQt::MostrarPedido, &ventana, &frmMain::TraerPorOtraCopia);

  ProgresoQt progreso(&ventana);
  MarcadoDiferido marcado([&dialogos, &progreso] { return std::make_unique<MarcadoDelSistema>(dialogos, progreso); });
  primera.Despues([&marcado] { marcado.Crear(); });
  TemporizadorQt temporizador(ventana.Temporizador());
  RelojQt reloj;
  RegionalQt regional(QLocale::system());
  ProgramaQt programa;
  Puertos puertos{marcado, temporizador, dialogos, reloj, regional, disco, programa};

  // Un pedido de terminar cierra el cuadro abierto; en el arranque, las preguntas se dejan.
  QObject::connect(&programa, &ProgramaQt::Terminando, [&dialogos] { dialogos.Abandonar(); });

  ventana.Usar(puertos);
  AtenderFinForzado(aplicacion, ventana);
  ventana.Cargar(directorio);
  // Pedido durante el arranque: exec() ya no lo vería, y no hay nada que cortar ni guardar.
  if (programa.TerminacionPedida()) return 0;
  dialogos.FijarPadre(&ventana);
  dialogos.ElegirPadre([&ventana] { return ventana.VentanaDeLosMensajes(); });
  ventana.show();
  return QApplication::exec();
}
