#pragma once

#include <QString>

namespace norva::common {

// The n-th field (from 1) of text split at separator outside double quotes.
QString NthField(const QString &text, int n, QChar separator, bool trim);

} // namespace norva::common
