#include "list_sort.h"

#include "clock.h"
#include "leading_number.h"
#include "text_routines.h"

#include <QStringList>

namespace norva::common {

namespace {

// Date number 0 of the old date-time values: what a cell that is no date counts as.
const QDate kDayZero(1899, 12, 30);

QString withoutCommas(const QString &text)
{
    QString result = text;
    return result.remove(QLatin1Char(','));
}

// One number of a date: blanks around it allowed, digits only; -1 otherwise.
int datePart(const QString &text, int *digitCount)
{
    const QString digits = text.trimmed();
    *digitCount = int(digits.size());
    if (digits.isEmpty() || digits.size() > 4)
        return -1;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    }
    return digits.toInt();
}

// A year written with one or two digits falls within 50 years of today.
int fullYear(int year)
{
    const int thisYear = now().date().year();
    const int base = thisYear - 50;
    year += base / 100 * 100;
    if (year < base)
        year += 100;
    return year;
}

} // namespace

void ListSort::setColumnSorted(bool value)
{
    m_columnSorted = value;
    m_lastSortAsc = true;
}

bool ListSort::nextDirection(int column)
{
    m_lastSortAsc = column == m_lastSortIndex ? !m_lastSortAsc : true;
    m_lastSortIndex = column;
    return m_lastSortAsc;
}

void ListSort::Sort(ListSortRows &rows, int column, TColumnType type, bool ascending)
{
    const int n = rows.count();
    for (int i = 0; i < n; ++i) {
        const int p = FindSortExtreme(rows, i, rows.cellText(i, column), column, type, ascending);
        rows.swapRows(i, p);
    }
}

int ListSort::FindSortExtreme(const ListSortRows &rows, int startIndex, const QString &startText,
                              int column, TColumnType type, bool ascending)
{
    QString cur = startText;
    int result = startIndex;
    const int n = rows.count();
    for (int q = startIndex; q < n; ++q) {
        const QString t = rows.cellText(q, column);
        // An equal text also moves the extreme: the last of equals wins.
        bool before = false;
        bool same = false;
        switch (type) {
        case ctString:
            before = ascending ? t < cur : t > cur;
            same = t == cur;
            break;
        case ctNumber: {
            const double value = NumberValue(t);
            const double curValue = NumberValue(cur);
            before = ascending ? value < curValue : value > curValue;
            same = withoutCommas(t) == withoutCommas(cur);
            break;
        }
        case ctDate: {
            const QDate date = DateValue(t);
            const QDate curDate = DateValue(cur);
            before = ascending ? date < curDate : date > curDate;
            same = t == cur;
            break;
        }
        }
        if (before || same) {
            result = q;
            cur = t;
        }
    }
    return result;
}

double ListSort::NumberValue(const QString &text)
{
    return leadingNumber(withoutCommas(text));
}

QDate ListSort::DateValue(const QString &text)
{
    // Day, month and year stand in the order of the short format; its
    // separator is the first character that is no format letter.
    const QString format = ShortDateFormat();
    QChar separator = QLatin1Char('/');
    for (QChar c : format) {
        if (c != QLatin1Char('d') && c != QLatin1Char('M') && c != QLatin1Char('y')) {
            separator = c;
            break;
        }
    }
    const qsizetype dayAt = format.indexOf(QLatin1Char('d'));
    const qsizetype monthAt = format.indexOf(QLatin1Char('M'));
    const qsizetype yearAt = format.indexOf(QLatin1Char('y'));
    if (dayAt < 0 || monthAt < 0 || yearAt < 0)
        return kDayZero;

    const QStringList parts = text.split(separator);
    if (parts.size() != 3)
        return kDayZero;
    // Rank of each part in the format: 0, 1 or 2.
    auto rank = [&](qsizetype at) {
        return int(at > dayAt) + int(at > monthAt) + int(at > yearAt);
    };
    int digits = 0;
    int yearDigits = 0;
    const int day = datePart(parts.at(rank(dayAt)), &digits);
    const int month = datePart(parts.at(rank(monthAt)), &digits);
    int year = datePart(parts.at(rank(yearAt)), &yearDigits);
    if (day < 0 || month < 0 || year < 0)
        return kDayZero;
    if (yearDigits <= 2)
        year = fullYear(year);
    const QDate date(year, month, day);
    return date.isValid() ? date : kDayZero;
}

} // namespace norva::common
