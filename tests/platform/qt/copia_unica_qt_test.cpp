// SPDX-License-Identifier: GPL-3.0-or-later
// La copia única contra lo de verdad: QLockFile en carpetas temporales y el enchufe local del
// sistema, con QLocalSocket como quien llega de afuera. La otra copia es otro objeto del mismo proceso; para que la
// primera la atienda, la segunda pregunta desde otro hilo mientras el bucle de eventos corre en este.
#include "copia_unica_qt.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>

#include "directorio_temporal.h"

namespace {

using Resultado = CopiaUnica::Resultado;
using namespace std::chrono_literals;

// Lo que contesta `copia` preguntando desde otro hilo, con el bucle de eventos de este corriendo.
Resultado OcuparDesdeOtroHilo(CopiaUnicaQt& copia, const std::string& directorio) {
  Resultado resultado = Resultado::Primera;
  std::unique_ptr<QThread> hilo(QThread::create([&] { resultado = copia.Ocupar(directorio); }));
  hilo->start();
  EXPECT_TRUE(QTest::qWaitFor([&] { return hilo->isFinished(); }, 10000));
  hilo->wait();
  return resultado;
}

TEST(CopiaUnicaQt, ElEnchufeEsElDeLaCarpetaPorCualquierCamino) {
  DirectorioTemporal base;
  const std::filesystem::path carpeta = RutaUtf8(base / "datos");
  std::filesystem::create_directories(carpeta / "sub");
  const std::string ruta = TextoUtf8(carpeta);
  const QString nombre = CopiaUnicaQt::NombreDelEnchufe(QString::fromStdString(ruta));
  EXPECT_TRUE(nombre.startsWith(QStringLiteral("cronotasa-"))) << nombre.toStdString();
  for (const std::string& otraForma : {ruta + "/", ruta + "/.", ruta + "/sub/..", ruta + "//"}) {
    EXPECT_EQ(CopiaUnicaQt::NombreDelEnchufe(QString::fromStdString(otraForma)), nombre) << otraForma;
  }
  std::error_code sinEnlaces;
  std::filesystem::create_directory_symlink(carpeta, RutaUtf8(base / "enlace"), sinEnlaces);
  if (!sinEnlaces) {
    EXPECT_EQ(CopiaUnicaQt::NombreDelEnchufe(QString::fromStdString(base / "enlace")), nombre);
  }
  EXPECT_NE(CopiaUnicaQt::NombreDelEnchufe(QString::fromStdString(ruta + "/sub")), nombre);
  EXPECT_NE(CopiaUnicaQt::NombreDelEnchufe(QString::fromStdString(base / "otra")), nombre);
}

TEST(CopiaUnicaQt, LaSegundaEnLaMismaCarpetaHaceMostrarseALaPrimera) {
  DirectorioTemporal carpeta;
  CopiaUnicaQt primera;
  QSignalSpy pedidos(&primera, &CopiaUnicaQt::MostrarPedido);
  ASSERT_EQ(primera.Ocupar(carpeta.ruta()), Resultado::Primera);
  EXPECT_EQ(QDir::cleanPath(primera.Candado()), QDir::cleanPath(QString::fromStdString(carpeta / "cronotasa.lock")));
  EXPECT_TRUE(QFile::exists(primera.Candado()));

  for (int vez = 1; vez <= 2; ++vez) {
    CopiaUnicaQt segunda;
    EXPECT_EQ(OcuparDesdeOtroHilo(segunda, carpeta.ruta()), Resultado::Entregada) << vez;
    EXPECT_EQ(pedidos.count(), vez);
    EXPECT_TRUE(segunda.Candado().isEmpty());
  }
}

TEST(CopiaUnicaQt, DosCarpetasSonIndependientes) {
  DirectorioTemporal una;
  DirectorioTemporal otra;
  CopiaUnicaQt primera;
  CopiaUnicaQt segunda;
  EXPECT_EQ(primera.Ocupar(una.ruta()), Resultado::Primera);
  EXPECT_EQ(segunda.Ocupar(otra.ruta()), Resultado::Primera);
}

// Una primera que no atiende su bucle de eventos (aquí, porque la segunda pregunta desde el mismo
// hilo; afuera, detenida con SIGSTOP): la segunda no espera más que su plazo.
TEST(CopiaUnicaQt, UnaPrimeraQueNoContestaNoResponde) {
  DirectorioTemporal carpeta;
  CopiaUnicaQt primera;
  ASSERT_EQ(primera.Ocupar(carpeta.ruta()), Resultado::Primera);
  CopiaUnicaQt segunda(CopiaUnicaQt::Plazos{300ms, 20ms, 5000ms});
  EXPECT_EQ(segunda.Ocupar(carpeta.ruta()), Resultado::NoResponde);
}

TEST(CopiaUnicaQt, AlTerminarLaPrimeraLaCarpetaQuedaLibre) {
  DirectorioTemporal carpeta;
  QString candado;
  {
    CopiaUnicaQt primera;
    ASSERT_EQ(primera.Ocupar(carpeta.ruta()), Resultado::Primera);
    candado = primera.Candado();
  }
  EXPECT_FALSE(QFile::exists(candado));
  CopiaUnicaQt siguiente;
  EXPECT_EQ(siguiente.Ocupar(carpeta.ruta()), Resultado::Primera);
}

// Una carpeta que no existe (ni se puede crear: el arranque ya lo dijo) no puede tener el candado:
// va a la carpeta temporal, y las copias de esa carpeta igual se encuentran.
TEST(CopiaUnicaQt, SinCarpetaElCandadoVaALaTemporal) {
  DirectorioTemporal base;
  const std::string inexistente = EnCarpeta(base / "no", "esta");
  CopiaUnicaQt primera;
  QSignalSpy pedidos(&primera, &CopiaUnicaQt::MostrarPedido);
  ASSERT_EQ(primera.Ocupar(inexistente), Resultado::Primera);
  EXPECT_TRUE(primera.Candado().startsWith(QDir::tempPath())) << primera.Candado().toStdString();
  EXPECT_FALSE(std::filesystem::exists(RutaUtf8(base / "no")));
  CopiaUnicaQt segunda;
  EXPECT_EQ(OcuparDesdeOtroHilo(segunda, inexistente), Resultado::Entregada);
  EXPECT_EQ(pedidos.count(), 1);
}

// Quien se conecta y no dice nada, o dice otra cosa, no hace mostrar la ventana ni queda conectado.
TEST(CopiaUnicaQt, OtraCosaQueElPedidoNoCuenta) {
  DirectorioTemporal carpeta;
  CopiaUnicaQt primera(CopiaUnicaQt::Plazos{2000ms, 50ms, 200ms});
  QSignalSpy pedidos(&primera, &CopiaUnicaQt::MostrarPedido);
  ASSERT_EQ(primera.Ocupar(carpeta.ruta()), Resultado::Primera);
  const QString nombre = CopiaUnicaQt::NombreDelEnchufe(QString::fromStdString(carpeta.ruta()));
  for (const QByteArray& dicho : {QByteArray(), QByteArray("hola\n"), QByteArray(200, 'x')}) {
    QLocalSocket cliente;
    cliente.connectToServer(nombre);
    ASSERT_TRUE(cliente.waitForConnected(2000));
    cliente.write(dicho);
    EXPECT_TRUE(QTest::qWaitFor([&] { return cliente.state() == QLocalSocket::UnconnectedState; }, 5000))
        << dicho.size();
    EXPECT_EQ(cliente.readAll(), QByteArray()) << dicho.size();
  }
  EXPECT_EQ(pedidos.count(), 0);
}

// Quien pide y se va sin esperar la respuesta no tumba a la primera (escribirle a un enchufe
// cerrado no puede terminar el proceso), y ella sigue atendiendo a la siguiente.
TEST(CopiaUnicaQt, QuienSeVaSinEsperarLaRespuestaNoLaTumba) {
  DirectorioTemporal carpeta;
  CopiaUnicaQt primera;
  QSignalSpy pedidos(&primera, &CopiaUnicaQt::MostrarPedido);
  ASSERT_EQ(primera.Ocupar(carpeta.ruta()), Resultado::Primera);
  const QString nombre = CopiaUnicaQt::NombreDelEnchufe(QString::fromStdString(carpeta.ruta()));
  {
    QLocalSocket apurado;
    apurado.connectToServer(nombre);
    ASSERT_TRUE(apurado.waitForConnected(2000));
    apurado.write("mostrar\n");
    apurado.flush();
    // Una tubería de Windows termina de escribir con el bucle de eventos corriendo.
    ASSERT_TRUE(QTest::qWaitFor([&] { return apurado.bytesToWrite() == 0; }, 2000));
    apurado.abort();
  }
#ifndef _WIN32
  // El enchufe de Qt de este lado ignora SIGPIPE en todo el proceso; el programa no lo usa.
  const auto antes = std::signal(SIGPIPE, SIG_DFL);
#endif
  EXPECT_TRUE(QTest::qWaitFor([&] { return pedidos.count() == 1; }, 5000));
#ifndef _WIN32
  std::signal(SIGPIPE, antes);
#endif
  CopiaUnicaQt segunda;
  EXPECT_EQ(OcuparDesdeOtroHilo(segunda, carpeta.ruta()), Resultado::Entregada);
  EXPECT_EQ(pedidos.count(), 2);
}

// El enchufe está en la carpeta temporal, que es de todos: solo su usuario puede conectarse.
TEST(CopiaUnicaQt, ElEnchufeEsSoloDelUsuario) {
#ifdef _WIN32
  GTEST_SKIP() << "en Windows el enchufe es una tubería con nombre, sin permisos de archivo que mirar";
#else
  DirectorioTemporal carpeta;
  CopiaUnicaQt primera;
  ASSERT_EQ(primera.Ocupar(carpeta.ruta()), Resultado::Primera);
  const QString ruta = QDir::tempPath() + u'/' + CopiaUnicaQt::NombreDelEnchufe(QString::fromStdString(carpeta.ruta()));
  struct stat datos {};
  ASSERT_EQ(::stat(QFile::encodeName(ruta).constData(), &datos), 0) << ruta.toStdString();
  EXPECT_TRUE(S_ISSOCK(datos.st_mode));
  EXPECT_EQ(datos.st_mode & (S_IRWXG | S_IRWXO), 0U) << std::oct << datos.st_mode;
  EXPECT_EQ(datos.st_uid, ::geteuid());
  // Ni la carpeta provisional en la que se abrió queda al lado.
  const QStringList restos = QDir::temp().entryList({QFileInfo(ruta).fileName() + QStringLiteral(".*")},
                                                    QDir::AllEntries | QDir::Hidden | QDir::System);
  EXPECT_TRUE(restos.isEmpty()) << restos.join(u' ').toStdString();
#endif
}

}  // namespace
