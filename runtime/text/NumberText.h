#pragma once
// The platform's number-to-text routines, to the digit.
#include <cstdint>
#include <string>

// Every real-number step relies on the x87 extended format.
static_assert(sizeof(long double) >= 10 && __LDBL_MANT_DIG__ == 64,
              "faceid needs long double with a 64-bit significand");

namespace rt {

// Decimal digits, "-" for negative values, no grouping.
std::string IntToStr(std::int32_t value);

// General form with at most 15 significant digits; see NumberText.cpp.
std::string FloatToStr(double value);
// The same text appended to out, for a caller that builds a line of it.
void AppendFloatText(std::string& out, double value);

// The decimal separator FloatToStr writes: the first character of the
// locale's decimal point, "." when that is not a single character.
char DecimalSeparator();
// Reads the separator from the current C locale (LC_NUMERIC); called at
// start and whenever the toolkit announces a locale change.
void ReadDecimalSeparator();
// For tests and for callers that know better.
void SetDecimalSeparator(char separator);

// The steps of FloatToStr, open to the tests.
namespace detail {

// Every finite positive double is scaled by 10^k with k in this range: from
// 17 - 308 (DBL_MAX, 1.8E308) up to 17 + 324 (the smallest denormal,
// 4.9E-324).
inline constexpr int kMinPowerOfTen = -291;
inline constexpr int kMaxPowerOfTen = 341;

// The long double nearest to 10^exponent (ties to even), for exponent in
// [kMinPowerOfTen, kMaxPowerOfTen].
long double PowerOfTen(int exponent);

// A value written as 0.Digits x 10^Exponent.
struct DecimalDigits {
  std::uint64_t Digits;
  int Exponent;
};

// The 18 significant digits of a finite magnitude > 0: Digits is in
// [10^17, 10^18).
DecimalDigits RoundTo18Digits(double magnitude);

// The separator for a locale's decimal-point string (null or empty allowed).
char SeparatorFromDecimalPoint(const char* decimalPoint);

}  // namespace detail

}  // namespace rt
