/*
 * Records what a filler does to a combo box as a list, a selection and flags, without touching a
 * widget. Each change marks the list as touched. Sorting and inserting leave the selected index as
 * it was, so select after the items are in their final order.
 */
#include "combo_items.h"

#include <algorithm>

namespace norva::common {

void ComboItems::clear()
{
    m_items.clear();
    m_currentIndex = -1;
    m_selectionSet = false;
    m_emptiesBox = true;
    m_touched = true;
}

void ComboItems::add(const QString &text, const QVariant &data)
{
    m_items.append({text, data});
    m_touched = true;
}

void ComboItems::insert(int index, const QString &text, const QVariant &data)
{
    // An index out of range is clamped: -5 inserts at the front, 99 at the end.
    m_items.insert(qBound(0, index, int(m_items.size())), {text, data});
    m_touched = true;
}

void ComboItems::sort()
{
    std::stable_sort(m_items.begin(), m_items.end(), [](const Item &a, const Item &b) {
        return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
    });
    m_touched = true;
}

void ComboItems::setCurrentIndex(int index)
{
    // An invalid index becomes -1 but still counts as an explicit selection.
    m_currentIndex = index >= 0 && index < m_items.size() ? index : -1;
    m_selectionSet = true;
    m_touched = true;
}

void ComboItems::selectSingle()
{
    if (m_items.size() == 1)
        setCurrentIndex(0);
}

QStringList ComboItems::texts() const
{
    QStringList list;
    list.reserve(m_items.size());
    for (const Item &i : m_items)
        list.append(i.text);
    return list;
}

QVariantList ComboItems::dataList() const
{
    QVariantList list;
    list.reserve(m_items.size());
    for (const Item &i : m_items)
        list.append(i.data);
    return list;
}

} // namespace norva::common
