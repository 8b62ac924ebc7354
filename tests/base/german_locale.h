// A GoogleTest fixture that runs its tests with the process switched to a
// comma-decimal locale, for the tests of number text that must not follow it.
#pragma once

#include <gtest/gtest.h>

#include <clocale>

class GermanLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
      GTEST_SKIP() << "locale de_DE.UTF-8 is not available (the set-up "
                      "generates it: locale-gen / localedef)";
    }
  }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};
