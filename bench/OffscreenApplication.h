#pragma once
// The one QApplication of the benchmarks, on the offscreen platform unless
// the environment names another.
#include <stdlib.h>

#include <QApplication>
#include <memory>

inline QApplication& OffscreenApplication() {
  static int argc = 1;
  static char name[] = "faceid_bench";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QApplication> app = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return std::make_unique<QApplication>(argc, argv);
  }();
  return *app;
}
