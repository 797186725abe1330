#include "tarvek/util/cli.hpp"

#include <gtest/gtest.h>

namespace {

using namespace tarvek::util;

TEST(Cli, IntegralReaders) {
  EXPECT_EQ(integralArgumentReader<std::int8_t>("-128").value(), -128);
  EXPECT_EQ(integralArgumentReader<std::int8_t>("128").error(), numericArgumentOutOfRange);
  EXPECT_EQ(integralArgumentReader<std::uint8_t>("-1").error(), numericArgumentOutOfRange);
  EXPECT_EQ(integralArgumentReader<std::uint64_t>("18446744073709551615").value(),
            18446744073709551615ULL);
  EXPECT_EQ(integralArgumentReader<int>("12x").error(), "cannot parse value `12x'");
  EXPECT_EQ(integralArgumentReader<int>("").error(), "cannot parse value `'");
  EXPECT_EQ(integralArgumentReader<int>("-").error(), "cannot parse value `-'");
  EXPECT_EQ(naturalArgumentReader("-5").error(), numericArgumentOutOfRange);
  EXPECT_EQ(naturalArgumentReader("123456789012345678901234567890").value(),
            mpz_class("123456789012345678901234567890"));
  EXPECT_EQ(integralCLReader<std::int16_t>().clMetavar, "INTEGER");
  EXPECT_EQ(integralCLReader<std::uint16_t>().clMetavar, "NATURAL NUMBER");
  EXPECT_EQ(textCLReader().clReader("x").value(), "x");
}

TEST(Cli, HyphenatedNames) {
  EXPECT_EQ(toHyphenatedName("contractFile"), "contract-file");
  EXPECT_EQ(toHyphenatedName("myURLParser"), "my-url-parser");
  EXPECT_EQ(toHyphenatedName("x"), "x");
}

}  // namespace
