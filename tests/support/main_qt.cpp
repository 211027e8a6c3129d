// SPDX-License-Identifier: GPL-3.0-or-later
// El main de GoogleTest para las pruebas que necesitan una QApplication: sin pantalla, tenga la que
// tenga la máquina.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
