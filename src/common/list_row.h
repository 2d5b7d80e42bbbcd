#pragma once

#include <QString>
#include <QStringList>

namespace norva::common {

// One row for a list view: its caption, the texts of the further columns, its
// image and its state index (lists keep record ids in the two indexes).
struct ListRow
{
    QString caption;
    QStringList subItems;
    int imageIndex = 0;
    int stateIndex = -1; // none, as a new list item
};

} // namespace norva::common
