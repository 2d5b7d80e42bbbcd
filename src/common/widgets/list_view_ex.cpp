/*
 * Implements a report list on QTreeWidget whose columns carry a data type and an alignment in
 * m_columns, index for index with the widget's columns. A header click reaches ColClick, which
 * calls the handler or, with sorting on, SortByColumn. That hands the rows to ListSort through
 * ItemRows, and each exchange ends in SwapItems, which moves contents between items that stay in
 * place. Pictures and alignment are not stored in the rows: TListItemEx::data asks the list for
 * them.
 */
#include "list_view_ex.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHeaderView>

#include <algorithm>

namespace norva::common {

namespace {

// Check marks of any row: a row without a check box reads as unchecked and
// gets none for "unchecked", so a list without check boxes shows none after a sort.
bool itemChecked(const QTreeWidgetItem *item)
{
    return item->checkState(0) == Qt::Checked;
}

void setItemChecked(QTreeWidgetItem *item, bool checked)
{
    if (!checked && !item->data(0, Qt::CheckStateRole).isValid())
        return;
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

int intRole(const QTreeWidgetItem *item, int role, int initial)
{
    // A role that was never written gives an invalid variant, which toInt would turn into 0; the
    // caller's initial value stands in for it.
    const QVariant value = item->data(0, role);
    return value.isValid() ? value.toInt() : initial;
}

// Initial values of a new row.
constexpr int kImageIndex = 0;
constexpr int kStateIndex = -1;

// Lets the sort address rows by number only. Since a swap moves contents and not items, a row
// number keeps leading to the same item object throughout the sort.
class ItemRows : public ListSortRows
{
public:
    explicit ItemRows(QTreeWidget *list) : m_list(list) {}

    int count() const override { return m_list->topLevelItemCount(); }
    QString cellText(int row, int column) const override
    {
        return m_list->topLevelItem(row)->text(column);
    }
    void swapRows(int a, int b) override
    {
        SwapItems(m_list->topLevelItem(a), m_list->topLevelItem(b));
    }

private:
    QTreeWidget *m_list;
};

// The hourglass while a sort runs; the cursor before it comes back however the sort ends.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time and so take off one it had not set.
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// Ends the update in its destructor, so redraw comes back on even when the sort leaves by an
// exception.
class UpdateBracket
{
public:
    explicit UpdateBracket(TListViewEx *list) : m_list(list) { m_list->BeginUpdate(); }
    ~UpdateBracket() { m_list->EndUpdate(); }
    UpdateBracket(const UpdateBracket &) = delete;
    UpdateBracket &operator=(const UpdateBracket &) = delete;

private:
    TListViewEx *m_list;
};

} // namespace

// Item tests this type number before it casts a row to TListItemEx.
TListItemEx::TListItemEx() : QTreeWidgetItem(Type) {}

QString TListItemEx::Caption() const
{
    return text(0);
}

void TListItemEx::setCaption(const QString &caption)
{
    setText(0, caption);
}

QStringList TListItemEx::SubItems() const
{
    QStringList texts;
    for (int column = 1; column < columnCount(); ++column)
        texts << text(column);
    return texts;
}

void TListItemEx::setSubItems(const QStringList &texts)
{
    for (int i = 0; i < texts.size(); ++i)
        setText(i + 1, texts.at(i));
    // Cells left over from a longer row are blanked, not removed: after three sub-items, setting
    // one empties columns 2 and 3, and SubItems still returns three texts.
    for (int column = int(texts.size()) + 1; column < columnCount(); ++column)
        setText(column, QString());
}

void TListItemEx::addSubItem(const QString &text)
{
    // The column count is the next free column. A new row without any cell has 0, and the minimum
    // of 1 keeps the text out of the caption.
    setText(std::max(columnCount(), 1), text);
}

bool TListItemEx::Checked() const
{
    return itemChecked(this);
}

void TListItemEx::setChecked(bool checked)
{
    setItemChecked(this, checked);
}

int TListItemEx::ImageIndex() const
{
    return intRole(this, ImageIndexRole, kImageIndex);
}

void TListItemEx::setImageIndex(int index)
{
    setData(0, ImageIndexRole, index);
}

int TListItemEx::StateIndex() const
{
    return intRole(this, StateIndexRole, kStateIndex);
}

void TListItemEx::setStateIndex(int index)
{
    setData(0, StateIndexRole, index);
}

QVariant TListItemEx::Data() const
{
    return QTreeWidgetItem::data(0, DataRole);
}

void TListItemEx::setData(const QVariant &value)
{
    setData(0, DataRole, value);
}

QVariant TListItemEx::data(int column, int role) const
{
    // An item outside a TListViewEx gets a null pointer here and answers with its stored values
    // alone.
    if (const auto *list = qobject_cast<const TListViewEx *>(treeWidget())) {
        if (role == Qt::DecorationRole && column == 0) {
            // ImageIndex comes back into this method with ImageIndexRole, which neither branch
            // takes, so the call ends in the base class and does not recurse.
            const QIcon icon = list->SmallImage(ImageIndex());
            if (!icon.isNull())
                return icon;
        } else if (role == Qt::TextAlignmentRole) {
            // Inside the list the column decides, so an alignment stored in a single cell has no
            // effect.
            return int(list->ColumnAlignment(column) | Qt::AlignVCenter);
        }
    }
    return QTreeWidgetItem::data(column, role);
}

TListViewEx::TListViewEx(QWidget *parent) : QTreeWidget(parent)
{
    // A QTreeWidget starts with one column. Starting from none keeps the widget in step with
    // m_columns, from whose size AddColumn takes the next position.
    setColumnCount(0);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are ordered only by our own sort: it moves contents, not items.
    setSortingEnabled(false);
    header()->setSectionsClickable(true);
    // A header click names a column by creation order; columns keep their places.
    header()->setSectionsMovable(false);
    header()->setSortIndicatorShown(false);
    header()->setStretchLastSection(false);
    // The lambda calls the virtual ColClick, so a derived class can change the reaction by
    // overriding it.
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) { ColClick(column); });
}

TListViewEx::~TListViewEx() = default;

int TListViewEx::AddColumn(const QString &caption, int width, TColumnType dataType,
                           Qt::Alignment alignment)
{
    // The size before appending is the new position: the third column gets 2.
    const int column = int(m_columns.size());
    m_columns.append(Column{dataType, alignment, -1});
    setColumnCount(column + 1);
    headerItem()->setText(column, caption);
    headerItem()->setTextAlignment(column, alignment | Qt::AlignVCenter);
    setColumnWidth(column, width);
    return column;
}

TColumnType TListViewEx::DataType(int column) const
{
    // A position outside the added columns reads as ctString.
    return column >= 0 && column < m_columns.size() ? m_columns.at(column).dataType : ctString;
}

void TListViewEx::setDataType(int column, TColumnType type)
{
    if (column >= 0 && column < m_columns.size())
        m_columns[column].dataType = type;
}

Qt::Alignment TListViewEx::ColumnAlignment(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns.at(column).alignment
                                                    : Qt::AlignLeft;
}

int TListViewEx::ColumnImageIndex(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns.at(column).imageIndex : -1;
}

void TListViewEx::setColumnImageIndex(int column, int index)
{
    if (column < 0 || column >= m_columns.size())
        return;
    m_columns[column].imageIndex = index;
    // SmallImage gives an empty icon for -1 or an index past the end, which takes the picture off
    // the header.
    headerItem()->setIcon(column, SmallImage(index));
}

TListItemEx *TListViewEx::AddItem()
{
    auto *item = new TListItemEx;
    // The check box is set before the item joins the tree, so listeners get no change notice for
    // it. From then on the tree owns the item.
    if (m_checkboxes)
        item->setCheckState(0, Qt::Unchecked);
    addTopLevelItem(item);
    return item;
}

TListItemEx *TListViewEx::Item(int row) const
{
    QTreeWidgetItem *item = topLevelItem(row);
    // Rows added through the base class may be plain QTreeWidgetItems; for those the result is
    // also nullptr.
    return item && item->type() == TListItemEx::Type ? static_cast<TListItemEx *>(item) : nullptr;
}

int TListViewEx::ItemCount() const
{
    return topLevelItemCount();
}

void TListViewEx::BeginUpdate()
{
    // Only the outermost bracket switches redraw. Two nested ones count 0, 1, 2, 1, 0: off at the
    // first step, on again at the last.
    if (m_updateCount++ == 0)
        setUpdatesEnabled(false);
}

void TListViewEx::EndUpdate()
{
    // An EndUpdate without its BeginUpdate leaves the count at 0 and changes nothing.
    if (m_updateCount > 0 && --m_updateCount == 0)
        setUpdatesEnabled(true);
}

void TListViewEx::setCheckboxes(bool on)
{
    m_checkboxes = on;
    for (int row = 0; row < topLevelItemCount(); ++row) {
        QTreeWidgetItem *item = topLevelItem(row);
        // Rows that already have a check mark keep it. Switching off removes the stored state, so
        // switching on again starts with every row unchecked.
        if (on && !item->data(0, Qt::CheckStateRole).isValid())
            item->setCheckState(0, Qt::Unchecked);
        else if (!on)
            item->setData(0, Qt::CheckStateRole, QVariant());
    }
}

void TListViewEx::setSmallImages(const QList<QIcon> &images)
{
    m_smallImages = images;
    // Rows look their picture up while being painted, so a repaint is enough to show the new ones.
    viewport()->update();
}

QIcon TListViewEx::SmallImage(int index) const
{
    return index >= 0 && index < m_smallImages.size() ? m_smallImages.at(index) : QIcon();
}

void TListViewEx::setColumnSorted(bool value)
{
    m_sort.setColumnSorted(value);
}

void TListViewEx::setOnColumnClick(ColumnClickHandler handler)
{
    m_onColumnClick = std::move(handler);
}

void TListViewEx::ColClick(int column)
{
    if (m_onColumnClick) {
        m_onColumnClick(this, column);
        return;
    }
    if (m_sort.ColumnSorted())
        SortByColumn(column);
}

void TListViewEx::SortByColumn(int column)
{
    {
        WaitCursor wait;
        const int last = m_sort.LastSortIndex();
        // A last index of -1 means there is no earlier column whose header image has to go.
        if (column != last && last != -1)
            setColumnImageIndex(last, -1);
        const bool ascending = m_sort.nextDirection(column);
        setColumnImageIndex(column, ascending ? IndexUp : IndexDown);

        // Declared after the wait cursor and so destroyed before it. The inner block closes both
        // ahead of the repaint below, which would draw nothing while updates are off.
        UpdateBracket bracket(this);
        ItemRows rows(this);
        ListSort::Sort(rows, column, DataType(column), ascending);
    }
    viewport()->repaint();
}

void SwapItems(QTreeWidgetItem *a, QTreeWidgetItem *b)
{
    // An item exchanged with itself needs no work.
    if (a == b)
        return;
    const QString caption = a->text(0);
    a->setText(0, b->text(0));
    b->setText(0, caption);

    const bool checked = itemChecked(a);
    setItemChecked(a, itemChecked(b));
    setItemChecked(b, checked);

    // A row shorter than the other reads its missing cells as empty.
    const int subItems = std::max(a->columnCount(), b->columnCount()) - 1;
    // With 4 columns against 2 this covers columns 1 to 3, and the shorter row grows to 4.
    for (int i = 1; i <= subItems; ++i) {
        const QString text = a->text(i);
        a->setText(i, b->text(i));
        b->setText(i, text);
    }
    // What a cell says of itself on hover and to a screen reader is its row's.
    for (int i = 0; i <= subItems; ++i) {
        for (int role : {int(Qt::ToolTipRole), int(Qt::AccessibleDescriptionRole)}) {
            const QVariant value = a->data(i, role);
            a->setData(i, role, b->data(i, role));
            b->setData(i, role, value);
        }
    }

    // Read through the initial values: a row that never had an image index hands over 0, or -1 for
    // the state index, which reads the same as before.
    const int imageIndex = intRole(a, TListItemEx::ImageIndexRole, kImageIndex);
    a->setData(0, TListItemEx::ImageIndexRole, intRole(b, TListItemEx::ImageIndexRole, kImageIndex));
    b->setData(0, TListItemEx::ImageIndexRole, imageIndex);

    const int stateIndex = intRole(a, TListItemEx::StateIndexRole, kStateIndex);
    a->setData(0, TListItemEx::StateIndexRole, intRole(b, TListItemEx::StateIndexRole, kStateIndex));
    b->setData(0, TListItemEx::StateIndexRole, stateIndex);

    // Exchanged as plain variants, so a row without Data passes on its invalid value.
    const QVariant data = a->data(0, TListItemEx::DataRole);
    a->setData(0, TListItemEx::DataRole, b->data(0, TListItemEx::DataRole));
    b->setData(0, TListItemEx::DataRole, data);

    // Selection belongs to the item object, which stays in place, so it has to be handed over for
    // the same record to remain selected.
    const bool selected = a->isSelected();
    a->setSelected(b->isSelected());
    b->setSelected(selected);
}

void CheckSelectedItems(QTreeWidget *list, bool value)
{
    // Unlike setItemChecked, setCheckState gives a check box to a row that had none, even when
    // value is false.
    for (QTreeWidgetItem *item : list->selectedItems())
        item->setCheckState(0, value ? Qt::Checked : Qt::Unchecked);
}

void CheckAllItems(QTreeWidget *list, bool value)
{
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        list->topLevelItem(row)->setCheckState(0, value ? Qt::Checked : Qt::Unchecked);
}

} // namespace norva::common
