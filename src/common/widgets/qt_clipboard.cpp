/*
 * Passes text to and from Qt's clipboard, which needs a running QGuiApplication.
 */
#include "qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace norva::common {

QString QtClipboard::text() const
{
    return QGuiApplication::clipboard()->text();
}

void QtClipboard::setText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

} // namespace norva::common
