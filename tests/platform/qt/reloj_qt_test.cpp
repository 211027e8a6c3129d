// SPDX-License-Identifier: GPL-3.0-or-later
#include "reloj_qt.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTest>

#include "regional_qt.h"

namespace {

// Checks RelojQt by bracketing Ahora between two system clock readings, so a second ticking over
// mid-test does no harm, and by requiring Monotono to advance across an event-loop wait.
TEST(RelojQt, AhoraEsLaHoraLocalAlSegundoYMonotonoAvanza) {
  RelojQt reloj;
  const QDateTime antes = QDateTime::currentDateTime();
  const FechaHora ahora = reloj.Ahora();
  const QDateTime despues = QDateTime::currentDateTime();
  EXPECT_GE(ahora, AFechaHora(antes));
  EXPECT_LE(ahora, AFechaHora(despues));

  const auto t0 = reloj.Monotono();
  QTest::qWait(30);
  EXPECT_GE((reloj.Monotono() - t0).count(), 25);
}

}  // namespace
