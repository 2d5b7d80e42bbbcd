#pragma once

#include <QString>

namespace norva::common {

// Fixed-point text with "." as decimal separator, whatever the locale.
QString formatFixed(double value, int decimals);

// An amount for a message or a list: fixed point with "." and the commercial
// rounding, half away from zero (10.125 -> "10.13", -10.125 -> "-10.13").
// The rule applies to the decimal the value stands for, read to 15 significant
// digits (the digits a double holds faithfully), not to its binary value: 1.005,
// held as 1.00499999999999989..., gives "1.01", and a sum such as 0.1 + 0.2
// loses its binary noise before it is rounded.
QString formatAmount(double value, int decimals);

} // namespace norva::common
