#pragma once

#include <common/list_sort.h>

#include <QIcon>
#include <QList>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <functional>

namespace norva::common {

// One row of a TListViewEx. ImageIndex, StateIndex and Data read back
// exactly what was written (lists keep record ids there); ImageIndex also
// picks the row's picture from the list's SmallImages.
class TListItemEx : public QTreeWidgetItem
{
public:
    enum Role {
        ImageIndexRole = Qt::UserRole,
        StateIndexRole,
        DataRole,
    };
    static constexpr int Type = QTreeWidgetItem::UserType + 1;

    TListItemEx();

    QString Caption() const;
    void setCaption(const QString &caption);
    // Texts of the columns after the first.
    QStringList SubItems() const;
    void setSubItems(const QStringList &texts);
    void addSubItem(const QString &text);

    bool Checked() const;
    void setChecked(bool checked);
    int ImageIndex() const;
    void setImageIndex(int index);
    int StateIndex() const;
    void setStateIndex(int index);
    QVariant Data() const;
    void setData(const QVariant &value);
    using QTreeWidgetItem::setData;

    QVariant data(int column, int role) const override;
};

// The list control in which the user picks records: a report list whose
// columns each have a data type, and which, with ColumnSorted on, sorts its
// rows by a column on a click of its header, ascending and descending in
// turn. Sorting exchanges row contents and leaves the item objects in place:
// texts, check marks, the cells' tool tips and accessible descriptions,
// ImageIndex, StateIndex, Data and the selection travel with the rows; the
// current (focus) row stays where it was.
class TListViewEx : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TListViewEx(QWidget *parent = nullptr);
    ~TListViewEx() override;

    // Appends a column and returns its position.
    int AddColumn(const QString &caption, int width = 50, TColumnType dataType = ctString,
                  Qt::Alignment alignment = Qt::AlignLeft);
    TColumnType DataType(int column) const;
    void setDataType(int column, TColumnType type);
    Qt::Alignment ColumnAlignment(int column) const;
    // The header image of a column; -1 for none.
    int ColumnImageIndex(int column) const;

    TListItemEx *AddItem();
    // The row at that position; nullptr past the end.
    TListItemEx *Item(int row) const;
    int ItemCount() const;
    // Redraw off while a filler works; the brackets nest.
    void BeginUpdate();
    void EndUpdate();

    // Every row shows a check box.
    bool Checkboxes() const { return m_checkboxes; }
    void setCheckboxes(bool on);
    void setSmallImages(const QList<QIcon> &images);
    QIcon SmallImage(int index) const;

    bool ColumnSorted() const { return m_sort.ColumnSorted(); }
    void setColumnSorted(bool value);
    bool LastSortAsc() const { return m_sort.LastSortAsc(); }
    int LastSortIndex() const { return m_sort.LastSortIndex(); }

    // A handler replaces the sort of a header click entirely.
    using ColumnClickHandler = std::function<void(TListViewEx *sender, int column)>;
    void setOnColumnClick(ColumnClickHandler handler);

protected:
    // Reaction to a click on the header of a column.
    virtual void ColClick(int column);

private:
    struct Column
    {
        TColumnType dataType = ctString;
        Qt::Alignment alignment = Qt::AlignLeft;
        int imageIndex = -1;
    };

    void SortByColumn(int column);
    void setColumnImageIndex(int column, int index);

    QList<Column> m_columns;
    QList<QIcon> m_smallImages;
    ListSort m_sort;
    ColumnClickHandler m_onColumnClick;
    bool m_checkboxes = false;
    int m_updateCount = 0;
    // Header images of a sorted column; nothing sets them, so none shows.
    const int IndexUp = -1;
    const int IndexDown = -1;
};

// Exchanges what travels with a row in a sort, in this order: caption, check
// mark, sub-item texts, the cells' tool tips and accessible descriptions,
// ImageIndex, StateIndex, Data, selection.
void SwapItems(QTreeWidgetItem *a, QTreeWidgetItem *b);

// Sets the check mark of every selected item; the others keep theirs.
void CheckSelectedItems(QTreeWidget *list, bool value);
// Sets the check mark of every item.
void CheckAllItems(QTreeWidget *list, bool value);

} // namespace norva::common
