#include <QCoreApplication>

#include <gtest/gtest.h>

// Every test binary runs with a QCoreApplication, as the program does.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
