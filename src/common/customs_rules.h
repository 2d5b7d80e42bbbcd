#pragma once

#include <QString>

namespace norva::common {

// The seal number as the DS message carries it; date is yyyymmdd, empty for today.
QString NormalizeSealId(const QString &seal, const QString &date);
// Only 0-9, A-Z and a-z, in order.
QString KeepAlphanumerics(const QString &text);
// Only 0-9, in order.
QString KeepDigits(const QString &text);

// ISO 6346 value of one capital letter; 0 for any other text.
int Iso6346LetterValue(const QString &letter);
// ISO 6346 check digit of a four-letter owner code and a six-digit serial number.
int ContainerCheckDigit(const QString &owner, const QString &serial);

// Addresses of the bill-of-lading and stock-movement lookups on the SERVIDOR
// base address. Values are percent-encoded.
QString ConocServiceUrl(const QString &Num_Manif, const QString &Recinto, const QString &Arribo,
                        const QString &Conoc, const QString &Lin, const QString &Tipo_Manif);
// Throws std::invalid_argument when Ano_Mov is not a number.
QString MovStockServiceUrl(const QString &Depo, const QString &Num_Mov, const QString &Ano_Mov);

} // namespace norva::common
