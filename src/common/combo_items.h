#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace norva::common {

// What a combo filler leaves in a combo box, kept free of widgets: the items
// with their data, whether the box was emptied first, and the selection.
// The widgets library copies it into a QComboBox.
class ComboItems
{
public:
    struct Item
    {
        QString text;
        QVariant data; // invalid: no item data
    };

    // Empties the list and marks the box to be emptied (items and text).
    void clear();
    void add(const QString &text, const QVariant &data = QVariant());
    void insert(int index, const QString &text, const QVariant &data = QVariant());
    // By text, ignoring case; equal texts keep their order.
    void sort();
    // -1: nothing selected.
    void setCurrentIndex(int index);
    // Selects the only item when there is exactly one.
    void selectSingle();

    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const Item &item(int index) const { return m_items.at(index); }
    const QList<Item> &items() const { return m_items; }
    QStringList texts() const;
    QVariantList dataList() const;
    int currentIndex() const { return m_currentIndex; }
    // The filler emptied the box before adding.
    bool emptiesBox() const { return m_emptiesBox; }
    // The filler changed anything at all; an untouched list leaves the box as it is.
    bool isTouched() const { return m_touched; }
    // The selection was set explicitly (otherwise an emptied box has none).
    bool selectionSet() const { return m_selectionSet; }

private:
    QList<Item> m_items;
    int m_currentIndex = -1;
    bool m_emptiesBox = false;
    bool m_touched = false;
    bool m_selectionSet = false;
};

} // namespace norva::common
