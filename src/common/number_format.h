#pragma once

#include <QString>

namespace norva::common {

// Fixed-point text with "." as decimal separator, whatever the locale.
QString formatFixed(double value, int decimals);

} // namespace norva::common
