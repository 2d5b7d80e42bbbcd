/*
 * Checks that SizeAllCursor puts its shape on Qt's application-wide stack of override cursors at
 * begin, and that end uncovers whatever was shown before.
 */
#include "support/test_main.h"

#include <ui/posting_cursor.h>

#include <QApplication>
#include <QCursor>

using norva::ui::SizeAllCursor;

class PostingCursorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsSizeAllWhilePosting()
    {
        SizeAllCursor cursor;
        cursor.begin();
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::SizeAllCursor);
        cursor.end();
        QVERIFY(!QApplication::overrideCursor());
    }

    // A post inside a busy command puts back the busy cursor, not the arrow.
    void restoresTheCursorShownBefore()
    {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        SizeAllCursor cursor;
        cursor.begin();
        cursor.end();
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // Pops the busy cursor this test pushed itself; the stack belongs to the application, so a
        // leftover would reach later tests.
        QApplication::restoreOverrideCursor();
    }
};

NORVA_WIDGET_TEST_MAIN(PostingCursorTest)
#include "posting_cursor_test.moc"
