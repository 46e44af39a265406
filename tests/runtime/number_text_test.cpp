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

// Exact unsigned integers for the reference computations; slow and simple.
class Big {
 public:
  Big() = default;
  explicit Big(std::uint64_t value) {
    for (; value != 0; value >>= 32) limbs_.push_back(static_cast<std::uint32_t>(value));
  }

  static Big PowerOfTwo(int exponent) { return Big(1).Shifted(exponent); }
  static Big PowerOfTen(int exponent) {
    Big result(1);
    for (int i = 0; i < exponent; ++i) result = result * Big(10);
    return result;
  }

  friend Big operator*(const Big& a, const Big& b) {
    Big result;
    result.limbs_.assign(a.limbs_.size() + b.limbs_.size(), 0);
    for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
      std::uint64_t carry = 0;
      for (std::size_t j = 0; j < b.limbs_.size(); ++j) {
        const std::uint64_t sum =
            std::uint64_t{a.limbs_[i]} * b.limbs_[j] + result.limbs_[i + j] + carry;
        result.limbs_[i + j] = static_cast<std::uint32_t>(sum);
        carry = sum >> 32;
      }
      result.limbs_[i + b.limbs_.size()] = static_cast<std::uint32_t>(carry);
    }
    result.Trim();
    return result;
  }

  // |a - b|
  friend Big Distance(const Big& a, const Big& b) {
    const bool aBelow = Compare(a, b) < 0;
    const Big& high = aBelow ? b : a;
    const Big& low = aBelow ? a : b;
    Big result = high;
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < result.limbs_.size(); ++i) {
      std::int64_t difference = std::int64_t{result.limbs_[i]} - borrow -
                                (i < low.limbs_.size() ? std::int64_t{low.limbs_[i]} : 0);
      borrow = difference < 0 ? 1 : 0;
      if (difference < 0) difference += std::int64_t{1} << 32;
      result.limbs_[i] = static_cast<std::uint32_t>(difference);
    }
    result.Trim();
    return result;
  }

  friend int Compare(const Big& a, const Big& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

  Big Shifted(int bits) const {
    Big result;
    result.limbs_.assign(limbs_.size() + static_cast<std::size_t>(bits / 32) + 1, 0);
    for (int i = 0; i < BitLength(); ++i) {
      if (Bit(i)) result.limbs_[(i + bits) / 32] |= std::uint32_t{1} << ((i + bits) % 32);
    }
    result.Trim();
    return result;
  }

  int BitLength() const {
    if (limbs_.empty()) return 0;
    int length = static_cast<int>(limbs_.size() - 1) * 32;
    for (std::uint32_t top = limbs_.back(); top != 0; top >>= 1) ++length;
    return length;
  }
  bool Bit(int index) const {
    const auto limb = static_cast<std::size_t>(index / 32);
    return limb < limbs_.size() && ((limbs_[limb] >> (index % 32)) & 1) != 0;
  }
  bool AnyBitBelow(int index) const {
    for (int i = 0; i < index; ++i) {
      if (Bit(i)) return true;
    }
    return false;
  }
  std::uint64_t Bits64(int low) const {
    std::uint64_t result = 0;
    for (int i = 63; i >= 0; --i) result = (result << 1) | (Bit(low + i) ? 1 : 0);
    return result;
  }

 private:
  void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }

  std::vector<std::uint32_t> limbs_;
};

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
  const Big product = Big(value.Significand) * Big(power.Significand);
  int exponent = value.Exponent + power.Exponent;
  // The product of a nonzero double's significand and a normalised 64-bit
  // one has at least 64 bits.
  const int length = product.BitLength();
  const int low = length - 64;
  std::uint64_t significand = product.Bits64(low);
  exponent += low;
  if (low > 0 && product.Bit(low - 1) &&
      (product.AnyBitBelow(low - 1) || (significand & 1) != 0)) {
    ++significand;
    if (significand == 0) {
      significand = std::uint64_t{1} << 63;
      ++exponent;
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

TEST(PowerOfTen, EveryEntryIsTheNearestLongDouble) {
  for (int k = kMinPowerOfTen; k <= kMaxPowerOfTen; ++k) {
    const long double power = rt::detail::PowerOfTen(k);
    ASSERT_TRUE(std::isnormal(power)) << k;
    const Split split = SplitLongDouble(power);
    ASSERT_GE(split.Significand, std::uint64_t{1} << 63) << k;
    // Both sides scaled to integers: |power - 10^k| against half a unit of
    // the significand's last place.
    Big value, exact, halfUnit;
    if (k >= 0) {
      const int scaleUp = split.Exponent < 1 ? 1 - split.Exponent : 0;
      value = Big(split.Significand).Shifted(split.Exponent + scaleUp);
      exact = Big::PowerOfTen(k).Shifted(scaleUp);
      halfUnit = Big::PowerOfTwo(split.Exponent - 1 + scaleUp);
    } else {
      // |m 2^s - 1/T| <= 2^(s-1)  <=>  |2 m T - 2^(1-s)| <= T
      const Big reciprocal = Big::PowerOfTen(-k);
      value = (Big(split.Significand) * reciprocal).Shifted(1);
      exact = Big::PowerOfTwo(1 - split.Exponent);
      halfUnit = reciprocal;
    }
    const Big error = Distance(value, exact);
    // Above an exact 10^k at the bottom of a binade the next lower long
    // double is half as far away.
    const bool aboveAtBinade =
        split.Significand == std::uint64_t{1} << 63 && Compare(value, exact) > 0;
    if (aboveAtBinade) {
      EXPECT_LE(Compare(error.Shifted(1), halfUnit), 0) << "10^" << k;
    } else {
      const int order = Compare(error, halfUnit);
      EXPECT_LE(order, 0) << "10^" << k;
      if (order == 0) {
        EXPECT_EQ(split.Significand & 1, 0u) << "10^" << k << " tie not even";
      }
    }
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
