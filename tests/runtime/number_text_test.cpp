#include "runtime/text/NumberText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cfloat>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using rt::detail::DecimalDigits;
using rt::detail::kMaxPowerOfTen;
using rt::detail::kMinPowerOfTen;

constexpr std::uint64_t k10Pow17 = 100000000000000000;
constexpr std::uint64_t k10Pow18 = 1000000000000000000;

// The exact product of two 64-bit significands (GCC's 128-bit integers).
__extension__ typedef unsigned __int128 Wide;
// A binary floating type with a 113-bit significand, exact for the midpoint
// of two neighbouring long doubles (65 bits).
__extension__ typedef __float128 Quad;

int BitLength(Wide value) {
  const auto high = static_cast<std::uint64_t>(value >> 64);
  return high != 0 ? 64 + std::bit_width(high) : std::bit_width(static_cast<std::uint64_t>(value));
}

struct Split {
  std::uint64_t Significand;
  int Exponent;  // value = Significand x 2^Exponent
};

Split SplitDouble(double value) {
  int exponent = 0;
  const double fraction = std::frexp(value, &exponent);
  return {static_cast<std::uint64_t>(std::ldexp(fraction, 53)), exponent - 53};
}

Split SplitLongDouble(long double value) {
  int exponent = 0;
  const long double fraction = std::frexp(value, &exponent);
  return {static_cast<std::uint64_t>(std::ldexp(fraction, 64)), exponent - 64};
}

// The reference for one scale: x times the table's 10^scale, rounded exactly
// to a 64-bit significand and then to an integer (ties to even both times);
// nothing when that integer is outside [10^17, 10^18].
std::optional<std::uint64_t> ExactScaled(double x, int scale) {
  const Split value = SplitDouble(x);
  const Split power = SplitLongDouble(rt::detail::PowerOfTen(scale));
  const Wide product = Wide{value.Significand} * power.Significand;
  int exponent = value.Exponent + power.Exponent;
  // The product of a nonzero double's significand and a normalised 64-bit
  // one has at least 64 bits.
  const int low = BitLength(product) - 64;
  auto significand = static_cast<std::uint64_t>(product >> low);
  exponent += low;
  if (low > 0) {
    const Wide rest = product & ((Wide{1} << low) - 1);
    const Wide half = Wide{1} << (low - 1);
    if (rest > half || (rest == half && (significand & 1) != 0)) {
      ++significand;
      if (significand == 0) {
        significand = std::uint64_t{1} << 63;
        ++exponent;
      }
    }
  }
  // significand >= 2^63 > 10^18, so a whole product is too large, and one
  // below 1 is too small.
  if (exponent >= 0 || exponent <= -64) return std::nullopt;
  const int shift = -exponent;
  std::uint64_t integer = significand >> shift;
  const std::uint64_t rest = significand & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  if (rest > half || (rest == half && (integer & 1) != 0)) ++integer;
  if (integer < k10Pow17 || integer > k10Pow18) return std::nullopt;
  return integer;
}

// The 18 significant digits use the largest scale that gives no more than
// 10^18. (A value just below a power of ten may also give 10^17, rounded up
// from below, at the next smaller scale; its 18 digits are then ...995 to
// ...999 and both cut to the same 15.)
DecimalDigits Exact18Digits(double x) {
  const int estimate = 17 - static_cast<int>(std::floor(std::log10(x)));
  for (int scale = std::min(estimate + 2, kMaxPowerOfTen); scale >= estimate - 2; --scale) {
    if (scale < kMinPowerOfTen) break;
    const std::optional<std::uint64_t> integer = ExactScaled(x, scale);
    if (!integer) continue;
    return *integer == k10Pow18 ? DecimalDigits{k10Pow17, 19 - scale}
                                : DecimalDigits{*integer, 18 - scale};
  }
  ADD_FAILURE() << "no scale gives 18 digits for " << std::hexfloat << x;
  return {0, 0};
}

// The text from the reference digits, built with string operations.
std::string ReferenceText(double value) {
  const DecimalDigits exact = Exact18Digits(std::fabs(value));
  std::uint64_t shown = exact.Digits / 1000 + (exact.Digits % 1000 >= 500 ? 1 : 0);
  int exponent = exact.Exponent;
  std::string digits = std::to_string(shown);
  if (digits.size() == 16) {  // carried out of fifteen nines
    digits = "1";
    ++exponent;
  }
  digits.erase(digits.find_last_not_of('0') + 1);
  const int count = static_cast<int>(digits.size());
  std::string text;
  if (exponent >= -3 && exponent <= 15) {
    if (exponent <= 0) {
      text = "0." + std::string(static_cast<std::size_t>(-exponent), '0') + digits;
    } else if (count <= exponent) {
      text = digits + std::string(static_cast<std::size_t>(exponent - count), '0');
    } else {
      text = digits.substr(0, static_cast<std::size_t>(exponent)) + "." +
             digits.substr(static_cast<std::size_t>(exponent));
    }
  } else {
    text = digits.substr(0, 1) + (count > 1 ? "." + digits.substr(1) : "") + "E" +
           std::to_string(exponent - 1);
  }
  return (value < 0 ? "-" : "") + text;
}

double FromBits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

// Random doubles spread evenly over the binary exponents, plus the values
// at the edges of the exponent estimate: every power of two and the double
// below it, and the doubles nearest every power of ten with their neighbours.
std::vector<double> ProbeValues() {
  std::vector<double> values;
  std::mt19937_64 random(20240611);
  std::uniform_int_distribution<std::uint64_t> finiteBits(1, 0x7FEFFFFFFFFFFFFF);
  for (int i = 0; i < 3000; ++i) values.push_back(FromBits(finiteBits(random)));
  for (int e = -1074; e <= 1023; ++e) {
    const double power = std::ldexp(1.0, e);
    values.push_back(power);
    if (e > -1074) values.push_back(std::nextafter(power, 0.0));
  }
  values.push_back(DBL_MAX);
  for (int j = -323; j <= 308; ++j) {
    const double power = std::strtod(("1e" + std::to_string(j)).c_str(), nullptr);
    values.push_back(power);
    values.push_back(std::nextafter(power, 0.0));
    values.push_back(std::nextafter(power, HUGE_VAL));
  }
  return values;
}

// Keeps the separator of the run and sets "." for the test.
class NumberTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = rt::DecimalSeparator();
    rt::SetDecimalSeparator('.');
  }
  void TearDown() override { rt::SetDecimalSeparator(saved_); }

 private:
  char saved_ = '.';
};

TEST(IntToStr, WritesDecimalDigits) {
  const struct {
    std::int32_t value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {1, "1"},
      {-1, "-1"},
      {9, "9"},
      {10, "10"},
      {-10, "-10"},
      {20, "20"},
      {1000000000, "1000000000"},
      {-1000000000, "-1000000000"},
      {123456789, "123456789"},
      {INT32_MAX, "2147483647"},
      {INT32_MIN, "-2147483648"},
      {INT32_MIN + 1, "-2147483647"},
  };
  for (const auto& c : cases) EXPECT_EQ(rt::IntToStr(c.value), c.text) << c.value;
}

TEST(IntToStr, MatchesStandardConversionOnRandomValues) {
  std::mt19937 random(7);
  std::uniform_int_distribution<std::int32_t> any(INT32_MIN, INT32_MAX);
  for (int i = 0; i < 2000; ++i) {
    const std::int32_t value = any(random);
    ASSERT_EQ(rt::IntToStr(value), std::to_string(value));
  }
}

// 10^k in Quad, by k multiplications by ten and, for k < 0, one division:
// each step rounds by at most half a unit, so the relative error stays
// below (|k| + 1) 2^-113.
Quad QuadPowerOfTen(int k) {
  Quad power = 1;
  for (int i = 0; i < std::abs(k); ++i) power *= 10;
  return k < 0 ? 1 / power : power;
}

// Checked against the midpoints between the entry and its neighbours, which
// Quad holds exactly. The Quad power is off by far less than a long double's
// unit, so it lies on the same side of a midpoint as 10^k unless it comes
// closer to it than its error bound; no power of ten in the range does (an
// exact tie would need 5^k to fit in 65 bits with k > 27, where 10^k is no
// longer a long double).
TEST(PowerOfTen, EveryEntryIsTheNearestLongDouble) {
  for (int k = kMinPowerOfTen; k <= kMaxPowerOfTen; ++k) {
    const long double entry = rt::detail::PowerOfTen(k);
    ASSERT_TRUE(std::isnormal(entry)) << k;
    const Quad power = QuadPowerOfTen(k);
    const Quad bound = power * (std::abs(k) + 2) * std::ldexp(1.0, -113);
    const Quad below = (Quad(std::nextafter(entry, 0.0L)) + entry) / 2;
    const Quad above = (Quad(std::nextafter(entry, HUGE_VALL)) + entry) / 2;
    EXPECT_GT(power - below, bound) << "10^" << k;
    EXPECT_GT(above - power, bound) << "10^" << k;
  }
}

TEST(PowerOfTen, AgreesWithCorrectlyRoundedParsing) {
  for (int k = kMinPowerOfTen; k <= kMaxPowerOfTen; ++k) {
    const std::string text = "1e" + std::to_string(k);
    EXPECT_EQ(rt::detail::PowerOfTen(k), std::strtold(text.c_str(), nullptr)) << text;
  }
}

TEST(RoundTo18Digits, MatchesExactArithmetic) {
  for (const double x : ProbeValues()) {
    const DecimalDigits expected = Exact18Digits(x);
    const DecimalDigits actual = rt::detail::RoundTo18Digits(x);
    ASSERT_EQ(actual.Digits, expected.Digits) << std::hexfloat << x;
    ASSERT_EQ(actual.Exponent, expected.Exponent) << std::hexfloat << x;
  }
}

// Powers of ten from 10 up are first scaled to exactly 10^18 (or a hair
// off it that rounds there) and take the division by ten.
TEST(RoundTo18Digits, ResultReaching10Pow18IsDividedByTen) {
  const struct {
    double value;
    int exponent;
  } cases[] = {{10.0, 2}, {100.0, 3}, {1e15, 16}, {1e20, 21}, {1e22, 23}, {1e153, 154}};
  for (const auto& c : cases) {
    const DecimalDigits digits = rt::detail::RoundTo18Digits(c.value);
    EXPECT_EQ(digits.Digits, k10Pow17) << c.value;
    EXPECT_EQ(digits.Exponent, c.exponent) << c.value;
  }
}

TEST_F(NumberTextTest, FloatToStrWritesTheListedTexts) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {1.0, "1"},
      {0.5, "0.5"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {0x1.6a09e667f3bcdp-1, "0.707106781186548"},  // nearest sqrt(0.5)
      {0.00012345, "0.00012345"},
      {0.0000999, "9.99E-5"},
      {1.5e-7, "1.5E-7"},
      // Exact value 0.92932318453432249...: straight to 15 digits it would
      // end in 2; its 18 digits are ...322500.
      {0x1.dbd03f99fa9e3p-1, "0.929323184534323"},
      {1e15, "1E15"},
      {999999999999999.0, "999999999999999"},
      {999999999999999.5, "1E15"},  // carried out of fifteen nines
      {0.0001, "0.0001"},
      {0x1.a36e2eb1c432cp-14, "0.0001"},  // 9.999999999999999E-5, carried
      {0.0009765625, "0.0009765625"},
      {1e153, "1E153"},
      {5e-324, "4.94065645841247E-324"},
      {1e-323, "9.88131291682493E-324"},
      {DBL_MIN, "2.2250738585072E-308"},
      {DBL_MAX, "1.79769313486232E308"},
      {-DBL_MAX, "-1.79769313486232E308"},
      {123456789012345678.0, "1.23456789012346E17"},
      {123456789012345.6, "123456789012346"},
      {1e14, "100000000000000"},
      {1e16, "1E16"},
      {1e23, "1E23"},
      {1.5e300, "1.5E300"},
      {2.5e-10, "2.5E-10"},
      {1.23456789e-5, "1.23456789E-5"},
      {100.0, "100"},
      {1234.5, "1234.5"},
      {12.25, "12.25"},
      {-2.5, "-2.5"},
      {-1.5e-7, "-1.5E-7"},
      {-0.0001, "-0.0001"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.3"},
      {0.001, "0.001"},
      {0x1.ffffffffffffcp-1, "1"},  // 0.99999999999999956, carried
      {0.898139135382266, "0.898139135382266"},
      {0x1.cbd8e48b72f82p-1, "0.898139135382266"},
      {0x1.cbd8e48b72f80p-1, "0.898139135382266"},
      {0.0, "0"},
      {-0.0, "0"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {-std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {HUGE_VAL, "INF"},
      {-HUGE_VAL, "-INF"},
  };
  for (const auto& c : cases) EXPECT_EQ(rt::FloatToStr(c.value), c.text) << std::hexfloat << c.value;
}

TEST_F(NumberTextTest, FloatToStrMatchesReferenceOnProbeValues) {
  for (const double x : ProbeValues()) {
    for (const double value : {x, -x}) {
      const std::string text = rt::FloatToStr(value);
      ASSERT_EQ(text, ReferenceText(value)) << std::hexfloat << value;
      // And the text stands for the value to 15 digits (plus half a unit of
      // the double when read back).
      long double parsed = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
      ASSERT_EQ(error, std::errc()) << text;
      ASSERT_LE(std::fabs(parsed / value - 1), 5.0001e-15L) << text;
    }
  }
}

// The engine runs with invalid operation, division by zero and overflow
// trapping: writing a number must not raise any of them.
TEST_F(NumberTextTest, FloatToStrRaisesNoFloatingPointException) {
  const double signallingNan = FromBits(0x7FF0000000000001);
  const std::vector<double> values = ProbeValues();  // parsing them may underflow
  std::feclearexcept(FE_ALL_EXCEPT);
  EXPECT_EQ(rt::FloatToStr(signallingNan), "NAN");
  for (const double x : values) rt::FloatToStr(x);
  EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW), 0);
}

TEST_F(NumberTextTest, FloatToStrWritesTheSetSeparator) {
  rt::SetDecimalSeparator(',');
  ASSERT_EQ(rt::DecimalSeparator(), ',');
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.5, "0,5"},        {1234.5, "1234,5"}, {-2.5, "-2,5"},  {1.5e-7, "1,5E-7"},
      {0.0001, "0,0001"},  {100.0, "100"},     {1e15, "1E15"},  {DBL_MAX, "1,79769313486232E308"},
  };
  for (const auto& c : cases) EXPECT_EQ(rt::FloatToStr(c.value), c.text) << c.value;
}

TEST(SeparatorFromDecimalPoint, TakesOneSingleByteCharacter) {
  const struct {
    const char* decimalPoint;
    char separator;
  } cases[] = {
      {".", '.'},
      {",", ','},
      {"'", '\''},
      {",,", ','},           // first character of a longer setting
      {"", '.'},             // nothing to read
      {nullptr, '.'},
      {"\xD9\xAB", '.'},     // U+066B ARABIC DECIMAL SEPARATOR in UTF-8
      {"\xE2\x80\xAF", '.'}, // U+202F NARROW NO-BREAK SPACE in UTF-8
      {"\xA1\x44", '.'},     // a Big5 pair
      {"\xB7", '\xB7'},      // one byte of a single-byte code page
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rt::detail::SeparatorFromDecimalPoint(c.decimalPoint), c.separator)
        << (c.decimalPoint ? c.decimalPoint : "(null)");
  }
}

// Sets LC_NUMERIC for one test and puts the run's setting back.
class NumericLocaleTest : public NumberTextTest {
 protected:
  void SetUp() override {
    NumberTextTest::SetUp();
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    savedLocale_ = current != nullptr ? current : "C";
  }
  void TearDown() override {
    std::setlocale(LC_NUMERIC, savedLocale_.c_str());
    NumberTextTest::TearDown();
  }

 private:
  std::string savedLocale_;
};

TEST_F(NumericLocaleTest, ReadDecimalSeparatorReadsTheCLocale) {
  ASSERT_NE(std::setlocale(LC_NUMERIC, "C"), nullptr);
  rt::SetDecimalSeparator(',');
  rt::ReadDecimalSeparator();
  EXPECT_EQ(rt::DecimalSeparator(), '.');
}

TEST_F(NumericLocaleTest, ReadDecimalSeparatorReadsACommaLocale) {
  const char* const candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8",
                                    "nl_NL.UTF-8", "nl_NL.utf8", "ru_RU.UTF-8", "ru_RU.utf8",
                                    "es_ES.UTF-8", "it_IT.UTF-8", "de_DE",      "fr_FR"};
  bool found = false;
  for (const char* name : candidates) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr &&
        std::string(std::localeconv()->decimal_point) == ",") {
      found = true;
      break;
    }
  }
  if (!found) GTEST_SKIP() << "no locale with a decimal comma is installed";
  rt::ReadDecimalSeparator();
  EXPECT_EQ(rt::DecimalSeparator(), ',');
  EXPECT_EQ(rt::FloatToStr(0.5), "0,5");
}

}  // namespace
