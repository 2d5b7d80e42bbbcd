#include "support/controles.h"
#include "support/test_main.h"

#include <ui/ventana_ocupada.h>

#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

using namespace norva;

namespace {

enum Cierre { Escape, BotonDeCierre, Rechazo, Aceptacion };

void cierro(QDialog &d, int como)
{
    switch (como) {
    case Escape: QTest::keyClick(&d, Qt::Key_Escape); break;
    case BotonDeCierre: d.windowHandle()->close(); break;
    case Rechazo: d.reject(); break;
    default: d.accept(); break;
    }
}

bool cursorOcupado()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

} // namespace

class VentanaOcupadaTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void closingIsRefusedWhileBusy_data()
    {
        QTest::addColumn<int>("como");
        QTest::addColumn<bool>("enPausa");
        QTest::newRow("Escape") << int(Escape) << false;
        QTest::newRow("close button") << int(BotonDeCierre) << false;
        QTest::newRow("close button, a window of the work up") << int(BotonDeCierre) << true;
        QTest::newRow("reject") << int(Rechazo) << false;
        QTest::newRow("accept") << int(Aceptacion) << false;
    }

    // However the dialog is asked to close while it waits, it stays; once
    // the wait is over the same request closes it.
    void closingIsRefusedWhileBusy()
    {
        QFETCH(int, como);
        QFETCH(bool, enPausa);
        ui::DialogoOcupable d;
        QVERIFY(test::muestroActiva(d));
        {
            ui::VentanaOcupada ocupada(&d, {});
            QVERIFY(cursorOcupado());
            if (enPausa)
                ocupada.pausa();
            cierro(d, como);
            QVERIFY(d.isVisible());
            QVERIFY(d.ocupado());
        }
        QVERIFY(!d.ocupado());
        QVERIFY(!QGuiApplication::overrideCursor());
        cierro(d, como);
        QVERIFY(!d.isVisible());
    }

    // The locked controls take no command while the work waits, take them
    // while a window of the work waits for the user, and end as they were:
    // one disabled before stays disabled.
    void controlsAreLockedAndGetTheirOwnStateBack()
    {
        QWidget ventana;
        auto *lista = new QLineEdit(&ventana);
        auto *aduanas = new QLineEdit(&ventana);
        aduanas->setEnabled(false);
        {
            ui::VentanaOcupada ocupada(&ventana, {lista, aduanas});
            QVERIFY(!lista->isEnabled());
            ocupada.pausa();
            QVERIFY(lista->isEnabled());
            QVERIFY(!aduanas->isEnabled());
            QVERIFY(!QGuiApplication::overrideCursor());
            ocupada.sigue();
            QVERIFY(!lista->isEnabled());
            QVERIFY(cursorOcupado());
        }
        QVERIFY(lista->isEnabled());
        QVERIFY(!aduanas->isEnabled());
        QVERIFY(!QGuiApplication::overrideCursor());
    }
};

NORVA_WIDGET_TEST_MAIN(VentanaOcupadaTest)

#include "ventana_ocupada_test.moc"
