/*
 * Checks how messages reach the user: free functions pass errors, notices, questions and system
 * errors to whichever presenter is installed. Some tests install a recorder and read back its
 * calls; others use the Qt presenter and drive its real dialogs through a callback that runs while
 * the dialog is open. The installed presenter is shared by the whole process, so each test that
 * replaces it puts the previous one back. The system error window is also tested by itself, with
 * text too long for one line.
 */
#include <common/presenter.h>
#include <common/widgets/qt_presenter.h>
#include <common/widgets/system_error_window.h>

#include "support/modal_driver.h"
#include "support/recording_presenter.h"
#include "support/test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <stdexcept>

using namespace norva::common;
using norva::test::PresenterCall;
using norva::test::ScopedRecordingPresenter;
using norva::test::whenModal;

namespace {

// Null when the widget is no message box or lacks that button, so callers test the result before
// clicking.
QAbstractButton *buttonOf(QWidget *modal, QMessageBox::StandardButton which)
{
    auto *box = qobject_cast<QMessageBox *>(modal);
    return box ? box->button(which) : nullptr;
}

} // namespace

class PresenterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void systemErrorText_data()
    {
        QTest::addColumn<QString>("errorText");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("expected");
        QTest::newRow("with an error")
            << "conexión perdida" << "update x set a=1"
            << "Formulario: KorQuery\nDescripción: Falta WHERE\nError: conexión perdida\n\n"
               "Otros Datos: update x set a=1";
        // Without an error text the whole "Error:" line is dropped, while "Otros Datos:" stays
        // even when nothing follows it.
        QTest::newRow("without an error")
            << "" << "update x set a=1"
            << "Formulario: KorQuery\nDescripción: Falta WHERE\n\nOtros Datos: update x set a=1";
        QTest::newRow("nothing else") << "" << ""
                                      << "Formulario: KorQuery\nDescripción: Falta WHERE\n\n"
                                         "Otros Datos: ";
    }

    void systemErrorText()
    {
        QFETCH(QString, errorText);
        QFETCH(QString, other);
        QFETCH(QString, expected);
        QCOMPARE(norva::common::systemErrorText("KorQuery", "Falta WHERE", errorText, other),
                 expected);
    }

    void routinesReachTheInstalledPresenter()
    {
        ScopedRecordingPresenter recorder;
        // Only one answer is queued. The first question takes it and the second, finding none,
        // gets false.
        recorder->queueConfirm(true);
        ShowError("uno");
        ShowInfo("dos");
        QVERIFY(AskConfirm("¿tres?"));
        QVERIFY(!AskConfirm("¿cuatro?"));
        const std::runtime_error error("falló");
        ShowSystemError("TDS", "Al grabar", &error, "id 5");
        ShowSystemError("KorQuery", "Sin WHERE", nullptr, "update t set a=1");

        const auto &calls = recorder->calls();
        QCOMPARE(calls.size(), 6);
        QCOMPARE(recorder->texts(PresenterCall::Kind::Error), QStringList({"uno"}));
        QCOMPARE(recorder->texts(PresenterCall::Kind::Info), QStringList({"dos"}));
        QCOMPARE(recorder->texts(PresenterCall::Kind::Confirm),
                 QStringList({"¿tres?", "¿cuatro?"}));
        // Calls are kept in order of arrival: error, info, two questions, then the two system
        // errors at 4 and 5.
        QCOMPARE(calls.at(4).form, QString("TDS"));
        QCOMPARE(calls.at(4).errorText, QString("falló"));
        // Form, description, error, a blank line and other data make five lines. The call without
        // an exception has no error line and gives four.
        QCOMPARE(calls.at(4).text.split('\n').size(), 5);
        QCOMPARE(calls.at(5).errorText, QString());
        QCOMPARE(calls.at(5).text.split('\n'),
                 QStringList({"Formulario: KorQuery", "Descripción: Sin WHERE", "",
                              "Otros Datos: update t set a=1"}));
    }

    // Recorders nest: the end of the inner one brings back the outer, which must not have seen the
    // inner message, and the end of the outer brings back the presenter found at the start.
    void installingRestoresThePreviousPresenter()
    {
        MessagePresenter *before = &presenter();
        {
            ScopedRecordingPresenter outer;
            {
                ScopedRecordingPresenter inner;
                ShowInfo("inner");
                QCOMPARE(inner->calls().size(), 1);
            }
            ShowInfo("outer");
            QCOMPARE(outer->calls().size(), 1);
        }
        QCOMPARE(&presenter(), before);
    }

    // With no presenter installed, messages must still return at once and a question must count as
    // refused, with no window opened.
    void withoutPresenterNothingBlocks()
    {
        const auto previous = setPresenter(nullptr);
        QElapsedTimer clock;
        clock.start();
        ShowError("a stderr");
        ShowInfo("a stderr");
        ShowSystemError("F", "D", nullptr, "O");
        const bool answer = AskConfirm("¿a stderr?");
        // Restored before the checks, since a failing check leaves the function early.
        setPresenter(previous);
        QVERIFY(!answer);
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
        // A generous limit that only a call waiting for somebody to respond would exceed.
        QVERIFY(clock.elapsed() < 5000);
    }

    void messageBoxes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("icon");
        QTest::newRow("error") << 0 << "Error" << int(QMessageBox::Critical);
        QTest::newRow("information") << 1 << "Información" << int(QMessageBox::Information);
    }

    void messageBoxes()
    {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(int, icon);
        QString title, text;
        // No icon has this value, so the comparison fails if the callback never saw a message box.
        int shownIcon = -1;
        Qt::TextFormat format = Qt::AutoText;
        QList<QAbstractButton *> buttons;
        // Set up before the dialog opens, because the presenter returns only after the dialog is
        // closed. The locals captured by reference are therefore filled when the checks read them.
        whenModal([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (box) {
                title = box->windowTitle();
                text = box->text();
                shownIcon = box->icon();
                format = box->textFormat();
                buttons = box->buttons();
            }
            // Closes whatever window came up, even one of another kind, so that the test fails in
            // its checks instead of hanging.
            modal->close();
        });
        QtPresenter presenter;
        const QString msg = "El campo <b>RUC</b> es obligatorio";
        if (kind == 0)
            presenter.showError(msg);
        else
            presenter.showInfo(msg);
        QCOMPARE(title, caption);
        QCOMPARE(text, msg);
        // Plain text shows the tags of "<b>RUC</b>" as typed; automatic detection could take the
        // message for rich text.
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(shownIcon, icon);
        QCOMPARE(buttons.size(), 1);
    }

    // Only the OK button means yes. Leaving the dialog with Escape or the close button is the same
    // as answering No.
    void askConfirm_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("expected");
        QTest::newRow("OK") << "ok" << true;
        QTest::newRow("No") << "no" << false;
        QTest::newRow("Escape") << "escape" << false;
        QTest::newRow("close button") << "close" << false;
    }

    void askConfirm()
    {
        QFETCH(QString, action);
        QFETCH(bool, expected);
        QString title;
        int buttonCount = 0;
        whenModal([&](QWidget *modal) {
            title = modal->windowTitle();
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                buttonCount = box->buttons().size();
            // If the wanted button is missing, control falls through to the final close, and the
            // checks then report the wrong answer or button count.
            if (action == "ok" && buttonOf(modal, QMessageBox::Ok))
                buttonOf(modal, QMessageBox::Ok)->click();
            else if (action == "no" && buttonOf(modal, QMessageBox::No))
                buttonOf(modal, QMessageBox::No)->click();
            else if (action == "escape")
                QTest::keyClick(modal, Qt::Key_Escape);
            else
                modal->close();
        });
        const bool answer = QtPresenter().askConfirm("¿Quiere sobre escribir las lineas?");
        QCOMPARE(answer, expected);
        QCOMPARE(title, QString("Confirmación"));
        QCOMPARE(buttonCount, 2);
    }

    void systemErrorWindowThroughThePresenter()
    {
        QString title;
        QSize size;
        QStringList lines;
        bool readOnly = false;
        // Becomes null when the window is destroyed, without keeping it alive.
        QPointer<QWidget> shown;
        whenModal([&](QWidget *modal) {
            shown = modal;
            title = modal->windowTitle();
            size = modal->size();
            // The parts are found by object name, so renaming them in the window breaks these
            // lookups.
            if (auto *text = modal->findChild<QPlainTextEdit *>("textBox")) {
                lines = text->toPlainText().split('\n');
                readOnly = text->isReadOnly();
            }
            if (auto *close = modal->findChild<QAbstractButton *>("closeButton"))
                close->click();
            else
                modal->close();
        });
        const std::runtime_error error("23505 duplicate key");
        const auto previous = setPresenter(std::make_shared<QtPresenter>());
        ShowSystemError("TDUA00004", "Al borrar", &error, "id 7");
        setPresenter(previous);

        QCOMPARE(title, QString("Error de sistema"));
        QCOMPARE(size, QSize(612, 335));
        QCOMPARE(lines, QStringList({"Formulario: TDUA00004", "Descripción: Al borrar",
                                     "Error: 23505 duplicate key", "", "Otros Datos: id 7"}));
        QVERIFY(readOnly);
        // Closing is not enough: the window must also have been deleted by now, or every system
        // error would leave one in memory.
        QVERIFY(shown.isNull());
    }

    // Ids 0 to 400 in one statement make a single line far wider than the window, which must keep
    // its size and scroll instead of growing or wrapping.
    void longOtherDataScrollsInsideTheWindow()
    {
        QString sql = "update ds000001 set estado=0 where id in (";
        for (int i = 0; i < 400; ++i)
            sql += QString::number(i) + ",";
        sql += "400)";
        SystemErrorWindow window("KorQuery", "UPDATE sin WHERE", QString(), sql);
        window.show();
        // Layout and scroll range are settled when the window is shown, so the measurements wait
        // for that.
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(window.size(), QSize(612, 335));
        auto *text = window.findChild<QPlainTextEdit *>("textBox");
        QVERIFY(text);
        QCOMPARE(text->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(text->toPlainText().split('\n').last(), "Otros Datos: " + sql);
        QVERIFY(text->horizontalScrollBar()->maximum() > 0);
        // The text box has to end above the bottom panel and not run underneath it.
        QVERIFY(text->geometry().bottom() < window.findChild<QFrame *>("bottomPanel")->geometry().top());

        const QPoint centre = window.screen()->availableGeometry().center();
        // The margin of 40 pixels leaves room for title bars and for window managers that place
        // windows slightly off centre.
        QVERIFY(qAbs(window.geometry().center().x() - centre.x()) <= 40);
        QVERIFY(qAbs(window.geometry().center().y() - centre.y()) <= 40);
    }

};

NORVA_WIDGET_TEST_MAIN(PresenterTest)
#include "presenter_test.moc"
