#include "support/modal_script.h"
#include "support/test_main.h"
#include "support/ui_fixture.h"

#include <model/catalogs/aduanas.h>
#include <model/catalogs/deposito.h>
#include <model/catalogs/tipo_transp.h>
#include <ui/cursor_espera.h>
#include <ui/modal_runner.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace norva;
using norva::test::ModalScript;
using norva::test::ScopedModalScript;

namespace {

// Notes whether the busy cursor was up when each message was shown.
class PresentadorQueMiraElCursor : public common::MessagePresenter
{
public:
    void showError(const QString &) override { anoto(); }
    void showInfo(const QString &) override { anoto(); }
    bool askConfirm(const QString &) override
    {
        anoto();
        return true;
    }
    void showSystemError(const QString &, const QString &, const QString &, const QString &) override { anoto(); }

    QList<bool> ocupadoAlMostrar;

private:
    void anoto() { ocupadoAlMostrar.append(QGuiApplication::overrideCursor() != nullptr); }
};

bool cursorOcupado()
{
    return QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

} // namespace

class UiSupportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A flow that waits on a remote service keeps the busy cursor, except while
    // one of its messages waits for the user; the program's presenter comes back after.
    void esperaConMensajesSueltaElCursorParaCadaMensaje()
    {
        auto mira = std::make_shared<PresentadorQueMiraElCursor>();
        const auto anterior = common::setPresenter(mira);
        {
            const ui::EsperaConMensajes espera;
            QVERIFY(cursorOcupado());
            common::ShowError(QStringLiteral("uno"));
            QVERIFY(cursorOcupado());
            QVERIFY(common::AskConfirm(QStringLiteral("dos")));
            QVERIFY(cursorOcupado());
        }
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(mira->ocupadoAlMostrar, (QList<bool>{false, false}));
        QCOMPARE(&common::presenter(), mira.get());
        common::setPresenter(anterior);
    }

    // The seed gives the windows what they select by code: today's offices
    // without the closed and the future one, warehouses per office, transport 6 and 7.
    void seedHoldsWhatTheWindowsSelect()
    {
        test::UiBase base(QStringLiteral("SEMILLA"));
        ui::ObjetosCompartidos &o = base.objetos();
        common::ComboItems oficinas;
        o.aduanas->cargo_combo(oficinas, QDate::currentDate());
        QVERIFY(oficinas.texts().contains(o.aduanas->doy_nombre(test::semilla::aduanaCatorce)));
        QVERIFY(!oficinas.texts().contains(o.aduanas->doy_nombre(test::semilla::aduanaFutura)));
        QVERIFY(!oficinas.texts().contains(o.aduanas->doy_nombre(test::semilla::aduanaCerrada)));
        common::ComboItems depositos;
        o.deposito->cargo_combo(depositos, test::semilla::aduanaCatorce, 0);
        QCOMPARE(depositos.count(), 2);
        QCOMPARE(o.tipo_transp->doy_nombre(6), QStringLiteral("CARRETERO"));
        QCOMPARE(o.tipo_transp->doy_nombre(7), QStringLiteral("MULTIMODAL"));
    }

    // Nested dialogs run in the script's order, each with the result its step left.
    void scriptRunsNestedDialogsInOrder()
    {
        ScopedModalScript script;
        int interno = -1;
        script->then([&](QDialog &d) {
            QDialog hijo(&d);
            hijo.setObjectName(QStringLiteral("hijo"));
            interno = ui::runModal(hijo);
            d.accept();
        }).thenReject();
        QDialog padre;
        padre.setObjectName(QStringLiteral("padre"));
        QCOMPARE(ui::runModal(padre), int(QDialog::Accepted));
        QCOMPARE(interno, int(QDialog::Rejected));
        QCOMPARE(script->shown(), (QStringList{QStringLiteral("padre"), QStringLiteral("hijo")}));
        QDialog otro;
        QCOMPARE(ui::runModal(otro), int(QDialog::Rejected));
        QCOMPARE(script->unexpected(), 1);
    }

    // An edit named by its label passes; one with no label and no name is reported.
    void walkReportsControlsWithoutName()
    {
        QDialog d;
        auto *layout = new QVBoxLayout(&d);
        auto *etiqueta = new QLabel(QStringLiteral("Numero:"), &d);
        auto *conEtiqueta = new QLineEdit(&d);
        conEtiqueta->setObjectName(QStringLiteral("numero"));
        etiqueta->setBuddy(conEtiqueta);
        auto *sinNada = new QLineEdit(&d);
        sinNada->setObjectName(QStringLiteral("huerfano"));
        auto *boton = new QPushButton(QStringLiteral("Aceptar"), &d);
        boton->setObjectName(QStringLiteral("botonOk"));
        for (QWidget *w : {static_cast<QWidget *>(etiqueta), static_cast<QWidget *>(conEtiqueta),
                           static_cast<QWidget *>(sinNada), static_cast<QWidget *>(boton)})
            layout->addWidget(w);
        QCOMPARE(test::sinNombreAccesible(&d), QStringList{QStringLiteral("huerfano")});
    }
};

NORVA_DB_WIDGET_TEST_MAIN(UiSupportTest)
#include "ui_support_test.moc"
