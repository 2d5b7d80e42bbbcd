// The one routine that shows a refusal in a window: its messages go through
// the presenter in order, and only a control it names takes the focus.

#include "support/recording_presenter.h"
#include "support/test_main.h"

#include <ui/muestro_rechazo.h>

#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <optional>

using norva::test::PresenterCall;
using norva::test::ScopedRecordingPresenter;
using norva::ui::Rechazo;

// QTest keeps table cells in QVariant, so a column of this optional type needs its metatype
// declared, at global scope and ahead of the addColumn and QFETCH that use it.
Q_DECLARE_METATYPE(std::optional<Rechazo>)

class MuestroRechazoTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void focoYMensajes_data()
    {
        // The test puts the focus on "segundo" before the call, so an expected "segundo" means
        // that the focus was left alone. The empty optional is the one row that expects false.
        QTest::addColumn<std::optional<Rechazo>>("rechazo");
        QTest::addColumn<bool>("rechazado");
        QTest::addColumn<QStringList>("mostrados");
        QTest::addColumn<QString>("enfocado");
        QTest::newRow("none: nothing shown, the window may close")
            << std::optional<Rechazo>() << false << QStringList{} << QStringLiteral("segundo");
        QTest::newRow("a named control takes the focus")
            << std::optional<Rechazo>(norva::ui::rechazo(QStringLiteral("Falta"), QStringLiteral("tercero")))
            << true << QStringList{QStringLiteral("Falta")} << QStringLiteral("tercero");
        QTest::newRow("no control named: the focus stays")
            << std::optional<Rechazo>(norva::ui::rechazo(QStringLiteral("Peso bruto incorrecto"))) << true
            << QStringList{QStringLiteral("Peso bruto incorrecto")} << QStringLiteral("segundo");
        QTest::newRow("a name the window lacks: the focus stays")
            << std::optional<Rechazo>(norva::ui::rechazo(QStringLiteral("Falta"), QStringLiteral("otro"))) << true
            << QStringList{QStringLiteral("Falta")} << QStringLiteral("segundo");
        QTest::newRow("several messages in order")
            << std::optional<Rechazo>(Rechazo{{QStringLiteral("uno"), QStringLiteral("dos")}, QStringLiteral("primero")})
            << true << QStringList{QStringLiteral("uno"), QStringLiteral("dos")} << QStringLiteral("primero");
        // An empty message list is still a refusal: the result is true and nothing is shown, yet
        // the named control gets the focus.
        QTest::newRow("question already answered: no message, the control focused")
            << std::optional<Rechazo>(Rechazo{{}, QStringLiteral("tercero")}) << true << QStringList{}
            << QStringLiteral("tercero");
    }
    void focoYMensajes()
    {
        QFETCH(std::optional<Rechazo>, rechazo);
        QFETCH(bool, rechazado);
        QFETCH(QStringList, mostrados);
        QFETCH(QString, enfocado);
        // Has to be in place before muestroRechazo runs, because the shown texts are read back
        // from it.
        ScopedRecordingPresenter presenter;
        QDialog ventana;
        auto *layout = new QVBoxLayout(&ventana);
        // A Rechazo names its control by object name. No edit is called "otro", which makes that
        // row's name unknown to the window.
        for (const char *nombre : {"primero", "segundo", "tercero"}) {
            auto *edit = new QLineEdit(&ventana);
            edit->setObjectName(QLatin1String(nombre));
            layout->addWidget(edit);
        }
        ventana.show();
        // No window manager under Xvfb activates a new window by itself.
        ventana.activateWindow();
        // Keyboard focus follows the active window, so a window that never becomes active fails
        // here and not later as a wrong focus.
        QVERIFY(QTest::qWaitForWindowActive(&ventana));
        ventana.findChild<QLineEdit *>(QStringLiteral("segundo"))->setFocus();

        QCOMPARE(norva::ui::muestroRechazo(ventana, rechazo), rechazado);
        QCOMPARE(presenter->texts(PresenterCall::Kind::Error), mostrados);
        // Guards the next line, which would otherwise dereference a null pointer when no child has
        // the focus.
        QVERIFY(ventana.focusWidget());
        QCOMPARE(ventana.focusWidget()->objectName(), enfocado);
    }
};

NORVA_WIDGET_TEST_MAIN(MuestroRechazoTest)
#include "muestro_rechazo_test.moc"
