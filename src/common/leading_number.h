#pragma once

#include <QStringView>

namespace norva::common {

// The value of the number a text starts with, "." being the only decimal
// mark: leading blanks, an optional sign, digits, an optional fraction and
// an optional exponent. What follows the number is ignored; a text that does
// not start with one gives 0.
double leadingNumber(QStringView text);

// The same without an exponent: sign, digits and "." only. A text whose
// number goes on with an exponent, or whose value is not finite, gives 0.
double plainLeadingNumber(QStringView text);

} // namespace norva::common
