#pragma once

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <optional>
#include <vector>

namespace norva::common {

// One value of a result as read: none, a whole number or a real number read
// in its own kind, or text.
struct TCell
{
    enum class Kind : quint8 { Null, Integer, Real, Text };
    Kind kind = Kind::Null;
    qint64 integer = 0;
    double real = 0;
    QString text;
};

// The rows of an open query, held in memory. A row keeps the values it has,
// each with its column: a row of a local query has every column, a row of
// the remote data service's answer only those the answer gave it, so an
// answer of many columns and sparse rows costs what it says.
class ResultRows
{
public:
    // Appends a row value by value: any column order; a later value for a
    // column replaces the earlier one.
    void beginRow();
    // A text value; none is SQL NULL.
    void addValue(int column, std::optional<QString> value);
    // A NULL value to be filled in place by the caller.
    TCell &addCell(int column);
    void endRow();

    // The row's value of the column; nullptr when the row has none.
    const TCell *cell(std::size_t row, int column) const;

    std::size_t size() const { return m_rowStart.size(); }
    bool empty() const { return m_rowStart.empty(); }
    // The values held, over all rows.
    std::size_t cellCount() const { return m_cells.size(); }
    void clear();

private:
    struct Cell
    {
        int column;
        TCell value;
    };
    std::size_t rowEnd(std::size_t row) const;

    std::vector<Cell> m_cells;
    std::vector<std::size_t> m_rowStart; // a row's first cell; its cells are ordered by column
};

} // namespace norva::common
