/*
 * Keeps all rows in one flat array of cells, with a second array telling where each row starts. A
 * row is filled between beginRow and endRow; endRow puts its cells in column order without
 * duplicates, and the binary search in cell relies on that. So a row must be ended before it is
 * read.
 */
#include "result_rows.h"

#include <algorithm>

namespace norva::common {

void ResultRows::beginRow()
{
    m_rowStart.push_back(m_cells.size());
}

void ResultRows::addValue(int column, std::optional<QString> value)
{
    TCell &cell = addCell(column);
    if (value) {
        cell.kind = TCell::Kind::Text;
        cell.text = std::move(*value);
    }
}

TCell &ResultRows::addCell(int column)
{
    // The reference holds only until the next cell is added, since the array may then move.
    return m_cells.emplace_back(Cell{column, TCell()}).value;
}

void ResultRows::endRow()
{
    if (m_rowStart.empty())
        return;
    const auto first = m_cells.begin() + std::ptrdiff_t(m_rowStart.back());
    const auto byColumn = [](const Cell &a, const Cell &b) { return a.column < b.column; };
    if (std::is_sorted(first, m_cells.end(), byColumn)
        && std::adjacent_find(first, m_cells.end(), [](const Cell &a, const Cell &b) { return a.column == b.column; })
               == m_cells.end())
        return;
    // The sort must be stable so that values of one column keep the order they were given in:
    // columns 2, 0, 2 become 0, 2, 2, and the loop drops the first 2.
    std::stable_sort(first, m_cells.end(), byColumn);
    // Of the values of one column the last one given stays.
    auto kept = first;
    for (auto it = first; it != m_cells.end(); ++it) {
        if (std::next(it) != m_cells.end() && std::next(it)->column == it->column)
            continue;
        if (kept != it)
            *kept = std::move(*it);
        ++kept;
    }
    m_cells.erase(kept, m_cells.end());
}

std::size_t ResultRows::rowEnd(std::size_t row) const
{
    // With starts 0 and 3 and five cells, row 0 ends at 3 and row 1 at 5.
    return row + 1 < m_rowStart.size() ? m_rowStart[row + 1] : m_cells.size();
}

const TCell *ResultRows::cell(std::size_t row, int column) const
{
    if (row >= m_rowStart.size() || column < 0)
        return nullptr;
    const std::size_t begin = m_rowStart[row];
    const std::size_t end = rowEnd(row);
    // A row of every column holds each value at its column's place.
    if (begin + std::size_t(column) < end && m_cells[begin + std::size_t(column)].column == column)
        return &m_cells[begin + std::size_t(column)].value;
    const auto first = m_cells.begin() + std::ptrdiff_t(begin);
    const auto last = m_cells.begin() + std::ptrdiff_t(end);
    const auto it = std::lower_bound(first, last, column, [](const Cell &c, int col) { return c.column < col; });
    return it != last && it->column == column ? &it->value : nullptr;
}

void ResultRows::clear()
{
    m_cells.clear();
    m_rowStart.clear();
}

} // namespace norva::common
