/*
 * Sets up the private test home and, unless already set, offscreen Qt rendering before running
 * every test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "support/TestEnv.h"

int main(int argc, char** argv) {
  orvtest::InitTestEnvironment();
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
