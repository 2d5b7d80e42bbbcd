/*
 * Provokes exceptions from sent events, posted events, timers and a mouse click under
 * GuardedApplication, and checks that each becomes one SystemError call with the expected form
 * name and text while the event loop carries on. Thrower raises from its own event handler and
 * ThrowingDialog from a button inside a window, because the form reported differs between plain
 * objects and widgets. Each test creates its recorder before the exception occurs, since the
 * assertions read nothing but the calls it collected.
 */
#include <common/widgets/guarded_application.h>

#include "support/clic_que_lanza.h"
#include "support/recording_presenter.h"
#include "support/test_main.h"

#include <QDialog>
#include <QEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

using norva::common::GuardedApplication;
using norva::test::PresenterCall;
using norva::test::ScopedRecordingPresenter;

namespace {

// Types above QEvent::User are left to applications, so Qt does not send them by itself and a
// throw happens just when a test asks for it.
const QEvent::Type kThrow = QEvent::Type(QEvent::User + 1);
const QEvent::Type kThrowOther = QEvent::Type(QEvent::User + 2);
const QEvent::Type kCount = QEvent::Type(QEvent::User + 3);

} // namespace

class Thrower : public QObject
{
    Q_OBJECT

public:
    int counted = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == kThrow)
            throw std::runtime_error("boom");
        if (event->type() == kThrowOther)
            throw 42;
        if (event->type() == kCount) {
            ++counted;
            return true;
        }
        // Other events, such as queued calls, take effect in the base handler and would be lost
        // without this.
        return QObject::event(event);
    }
};

class ThrowingButton : public QPushButton
{
    Q_OBJECT

public:
    using QPushButton::QPushButton;

protected:
    // Throws instead of calling the base handler, so the button does not go down and no clicked
    // signal follows.
    void mousePressEvent(QMouseEvent *) override { throw std::logic_error("bad click"); }
};

class ThrowingDialog : public QDialog
{
    Q_OBJECT

public:
    ThrowingDialog()
    {
        button = new ThrowingButton("Aceptar", this);
        (new QVBoxLayout(this))->addWidget(button);
    }
    ThrowingButton *button;
};

class GuardedApplicationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exceptionBecomesSystemError_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("errorText");
        QTest::newRow("standard exception") << int(kThrow) << "cargador" << "cargador" << "boom";
        // A thrown int has no what(), so the error text is expected to be empty.
        QTest::newRow("other exception") << int(kThrowOther) << "cargador" << "cargador" << "";
        // Without an object name, the class name stands in as the form.
        QTest::newRow("object without name") << int(kThrow) << "" << "Thrower" << "boom";
    }

    void exceptionBecomesSystemError()
    {
        QFETCH(int, type);
        QFETCH(QString, objectName);
        QFETCH(QString, form);
        QFETCH(QString, errorText);
        ScopedRecordingPresenter recorder;
        Thrower thrower;
        thrower.setObjectName(objectName);

        QEvent event{QEvent::Type(type)};
        // sendEvent delivers at once and returns the application's result, so a caught exception
        // has to come out as false.
        QVERIFY(!QCoreApplication::sendEvent(&thrower, &event));

        QCOMPARE(recorder->calls().size(), 1);
        const PresenterCall &call = recorder->calls().first();
        QCOMPARE(call.kind, PresenterCall::Kind::SystemError);
        QCOMPARE(call.form, form);
        QCOMPARE(call.description, QString("Excepción no controlada"));
        QCOMPARE(call.errorText, errorText);
        QCOMPARE(call.other, QString());
    }

    void programGoesOnAfterAPostedEventThrows()
    {
        ScopedRecordingPresenter recorder;
        Thrower thrower;
        // The event queue deletes posted events, hence new here. Both have the same receiver and
        // priority, so the throwing one is delivered first and the counted one proves that
        // delivery went on.
        QCoreApplication::postEvent(&thrower, new QEvent(kThrow));
        QCoreApplication::postEvent(&thrower, new QEvent(kCount));
        bool timerRan = false;
        QTimer::singleShot(0, &thrower, [] { throw std::runtime_error("from a slot"); });
        QTimer::singleShot(0, &thrower, [&timerRan] { timerRan = true; });

        QTRY_VERIFY(timerRan);
        QCOMPARE(thrower.counted, 1);
        // One call comes from the posted event and one from the first timer; the second timer only
        // sets the flag.
        QCOMPARE(recorder->texts(PresenterCall::Kind::SystemError).size(), 2);
        QCOMPARE(recorder->calls().at(0).errorText, QString("boom"));
        QCOMPARE(recorder->calls().at(1).errorText, QString("from a slot"));
    }

    void widgetExceptionNamesItsWindow_data()
    {
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("form");
        QTest::newRow("named window") << "TDS" << "TDS";
        QTest::newRow("window without name") << "" << "ThrowingDialog";
    }

    void widgetExceptionNamesItsWindow()
    {
        QFETCH(QString, objectName);
        QFETCH(QString, form);
        ScopedRecordingPresenter recorder;
        const norva::test::ClicQueLanza clic;
        ThrowingDialog dialog;
        dialog.setObjectName(objectName);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        QTest::mouseClick(dialog.button, Qt::LeftButton);

        QCOMPARE(recorder->calls().size(), 1);
        // The button throws, yet the form is its window: "TDS", or "ThrowingDialog" when unnamed,
        // not "ThrowingButton".
        QCOMPARE(recorder->calls().first().form, form);
        QCOMPARE(recorder->calls().first().errorText, QString("bad click"));
        QVERIFY(dialog.isVisible());
    }
};

NORVA_TEST_MAIN_IMPL(GuardedApplicationTest, GuardedApplication, false)
#include "guarded_application_test.moc"
