// SPDX-License-Identifier: GPL-3.0-or-later
#include "temporizador_qt.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <vector>

namespace {

// Runs the adapter on a real QTimer and a real event loop, checking its setup first and then the
// measured time of two beats.
TEST(TemporizadorQt, EsUnTemporizadorPrecisoQueLateCadaSegundo) {
  QTimer tmrTiempo;
  TemporizadorQt temporizador(tmrTiempo);
  EXPECT_EQ(tmrTiempo.timerType(), Qt::PreciseTimer);
  EXPECT_EQ(tmrTiempo.interval(), 1000);
  EXPECT_FALSE(temporizador.EstaActivo());

  QElapsedTimer reloj;
  std::vector<qint64> latidos;
  // The slot only notes the elapsed time, so reloj must be started before Iniciar.
  QObject::connect(&tmrTiempo, &QTimer::timeout, [&] { latidos.push_back(reloj.elapsed()); });
  reloj.start();
  temporizador.Iniciar();
  EXPECT_TRUE(temporizador.EstaActivo());
  // Two beats need about 2000 ms. ASSERT stops here on a timeout, since latidos[1] would not
  // exist.
  ASSERT_TRUE(QTest::qWaitFor([&] { return latidos.size() >= 2; }, 3000));
  temporizador.Detener();
  EXPECT_FALSE(temporizador.EstaActivo());
  // Se repite, y el primer pulso llega un segundo después de arrancar.
  EXPECT_GE(latidos[0], 995);
  EXPECT_LT(latidos[0], 1150);
  EXPECT_GE(latidos[1] - latidos[0], 950);
  EXPECT_LT(latidos[1] - latidos[0], 1150);
}

}  // namespace
