// SPDX-License-Identifier: GPL-3.0-or-later
#include "directorios_qt.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace {

TEST(DirectoriosDelPrograma, SinSeparadorFinalSalvoEnLaRaiz) {
  const struct {
    const char* ruta;
    const char* esperada;
  } casos[] = {
#ifdef _WIN32
      {"C:/", "C:\\"},
      {"C:/Archivos de programa/Cronotasa/", "C:\\Archivos de programa\\Cronotasa"},
      {"C:/Cronotasa", "C:\\Cronotasa"},
#else
      {"/", "/"},
      {"/usr/bin/", "/usr/bin"},
      {"/opt//cronotasa/./bin/", "/opt/cronotasa/bin"},
      {"/opt/cronotasa", "/opt/cronotasa"},
#endif
  };
  for (const auto& caso : casos) EXPECT_EQ(RutaNativa(caso.ruta), caso.esperada) << caso.ruta;
}

#ifdef __linux__
// Es la carpeta de instalación la misma carpeta de verdad, aunque se llegue por un enlace (/bin es
// /usr/bin en Debian) o con otra forma de la ruta; otra carpeta, o una que no existe, no lo es.
TEST(DirectoriosDelPrograma, LaCarpetaDeInstalacionSeReconocePorSuRutaVerdadera) {
  const std::filesystem::path base =
      std::filesystem::temp_directory_path() / ("cronotasa-instalada-" + std::to_string(::getpid()));
  std::filesystem::create_directories(base / "usr/bin");
  std::filesystem::create_directories(base / "portatil");
  std::filesystem::create_directory_symlink("usr/bin", base / "bin");
  const QString instalada = QString::fromStdString((base / "usr/bin").string());
  const QStringList instaladas{QStringLiteral("/no/existe"), instalada};
  EXPECT_TRUE(EsCarpetaDeInstalacion(instalada, instaladas));
  EXPECT_TRUE(EsCarpetaDeInstalacion(QString::fromStdString((base / "bin").string()), instaladas));
  EXPECT_TRUE(EsCarpetaDeInstalacion(QString::fromStdString((base / "usr/./bin/").string()), instaladas));
  EXPECT_FALSE(EsCarpetaDeInstalacion(QString::fromStdString((base / "portatil").string()), instaladas));
  EXPECT_FALSE(EsCarpetaDeInstalacion(QStringLiteral("/no/existe"), instaladas));
  EXPECT_FALSE(EsCarpetaDeInstalacion(instalada, {}));
  std::filesystem::remove_all(base);
}

TEST(DirectoriosDelPrograma, EsElDirectorioDelEjecutable) {
  const Directorios directorios = DirectoriosDelPrograma();
  const std::filesystem::path ejecutable = std::filesystem::canonical("/proc/self/exe");
  EXPECT_EQ(std::filesystem::canonical(directorios.programa), ejecutable.parent_path());
  EXPECT_NE(directorios.programa.back(), '/');
  EXPECT_FALSE(directorios.datos.empty());
  EXPECT_NE(directorios.datos.back(), '/');
  // Las pruebas corren desde la carpeta de compilación: no es el programa instalado.
  EXPECT_FALSE(directorios.instalado);
}

// XDG_DATA_HOME relativa no vale: la carpeta de datos es la de siempre, bajo HOME, y no una debajo
// de la carpeta actual. La variable queda como estaba.
TEST(DirectoriosDelPrograma, UnXdgDataHomeRelativoSeIgnora) {
  const QByteArray antes = qgetenv("XDG_DATA_HOME");
  const bool habia = qEnvironmentVariableIsSet("XDG_DATA_HOME");
  qunsetenv("XDG_DATA_HOME");
  const std::string predeterminada = DirectoriosDelPrograma().datos;
  ASSERT_EQ(predeterminada.front(), '/');
  for (const char* relativa : {"relativo/datos", "./datos", "datos"}) {
    qputenv("XDG_DATA_HOME", relativa);
    EXPECT_EQ(DirectoriosDelPrograma().datos, predeterminada) << relativa;
    EXPECT_EQ(qgetenv("XDG_DATA_HOME"), QByteArray(relativa));
  }
  qputenv("XDG_DATA_HOME", "/otra/parte");
  EXPECT_EQ(DirectoriosDelPrograma().datos.rfind("/otra/parte/", 0), 0u);
  if (habia) {
    qputenv("XDG_DATA_HOME", antes);
  } else {
    qunsetenv("XDG_DATA_HOME");
  }
}
#endif

}  // namespace
