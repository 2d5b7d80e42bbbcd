/*
 * Pushes and pops Qt's application-wide override cursor, so each begin needs one end.
 */
#include "posting_cursor.h"

#include <QApplication>
#include <QCursor>

namespace norva::ui {

void SizeAllCursor::begin()
{
    QApplication::setOverrideCursor(QCursor(Qt::SizeAllCursor));
}

void SizeAllCursor::end()
{
    QApplication::restoreOverrideCursor();
}

} // namespace norva::ui
