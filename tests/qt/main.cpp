#include <gtest/gtest.h>

#include "runtime/CodePage.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  rt::InitCodePage();
  return RUN_ALL_TESTS();
}
