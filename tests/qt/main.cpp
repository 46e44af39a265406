/*
 * Runs every registered test once the runtime's code page is set up.
 */
#include <gtest/gtest.h>

#include "runtime/text/CodePage.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  rt::InitCodePage();
  return RUN_ALL_TESTS();
}
