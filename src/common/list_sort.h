#pragma once

#include <QDate>
#include <QString>

namespace norva::common {

// How the cells of a list column compare.
enum TColumnType { ctString, ctNumber, ctDate };

// The rows a sort reads and reorders. Column 0 is the item's caption,
// column n its sub-item n-1; a cell the row does not have reads as empty.
class ListSortRows
{
public:
    virtual ~ListSortRows() = default;
    virtual int count() const = 0;
    virtual QString cellText(int row, int column) const = 0;
    // Exchanges the contents that travel with a row.
    virtual void swapRows(int a, int b) = 0;
};

// Header-click sorting of a list: the remembered column and direction, and
// the selection sort with its order rules. Sorting swaps row contents in
// place, so whatever travels in swapRows stays with its texts.
class ListSort
{
public:
    bool ColumnSorted() const { return m_columnSorted; }
    // Any write also makes the next sort of the last column descending.
    void setColumnSorted(bool value);
    bool LastSortAsc() const { return m_lastSortAsc; }
    int LastSortIndex() const { return m_lastSortIndex; }

    // Records a sort by column and returns its direction (true = ascending):
    // the same column again reverses, another column starts ascending.
    bool nextDirection(int column);

    // Sorts every row by column, ascending or descending.
    static void Sort(ListSortRows &rows, int column, TColumnType type, bool ascending);

    // The row from startIndex on that belongs at startIndex: the smallest
    // (ascending) or largest value; of the rows whose text is identical to
    // the one found, the last.
    static int FindSortExtreme(const ListSortRows &rows, int startIndex, const QString &startText,
                               int column, TColumnType type, bool ascending);

    // A number cell's value: commas dropped, then the number the text starts
    // with ("." as decimal mark); 0 when there is none.
    static double NumberValue(const QString &text);
    // A date cell's value in the process-wide short date format; a cell that
    // is no date counts as 30/12/1899.
    static QDate DateValue(const QString &text);

private:
    bool m_columnSorted = false;
    bool m_lastSortAsc = false;
    int m_lastSortIndex = 0;
};

} // namespace norva::common
