#include "support/recording_presenter.h"
#include "support/test_main.h"

#include <common/settings.h>
#include <model/catalogs/reference_data.h>
#include <model/config_ds.h>
#include <ui/principal.h>
#include <ui/shared_objects.h>

#include <QFile>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

using namespace norva::ui;
using norva::test::PresenterCall;
using norva::test::TestEnvironment;

namespace {

// The shared objects over a new DS database that doubles as the customs one
// (with the sample customs tables), the DS schema made as the start makes it:
// no program run, no message loop.
struct Base
{
    std::unique_ptr<norva::common::DBConn> conn;
    std::unique_ptr<ObjetosCompartidos> objetos;

    explicit Base(const QString &nombre)
        : conn(TestEnvironment::instance().connect(TestEnvironment::instance().createDataSource(nombre)))
    {
        norva::model::loadReferenceData(*conn, norva::model::referenceDataDir());
        objetos = crear_objetos(*conn, *conn);
        creo_esquema_ds(*objetos, *conn);
    }
    ~Base() { objetos.reset(); } // before the connection they use

    QString idlugarGuardado() const
    {
        norva::model::config_ds leida(*conn);
        leida.cargo();
        return leida.idlugar;
    }
};

} // namespace

class PrincipalTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The program's own tables are made only under its name.
        norva::common::setProgramName(QStringLiteral("NORVA"));
    }

    void cleanup() { QFile::remove(QStringLiteral("casilla.dna")); }

    void showsOverTheObjectsItIsGiven()
    {
        norva::test::ScopedRecordingPresenter recorder;
        Base base(QStringLiteral("VENTANA"));
        TPrincipal principal(*base.objetos);
        principal.show();
        QVERIFY(principal.isVisible());
        QCOMPARE(principal.windowTitle(), QStringLiteral("Declaracion Simplificada de Movimientos "));
        QCOMPARE(principal.objectName(), QStringLiteral("Principal"));
        QVERIFY(principal.findChild<QToolBar *>(QStringLiteral("toolBar")));
        QCOMPARE(principal.menuBar()->objectName(), QStringLiteral("MainMenu1"));
        QCOMPARE(principal.statusBar()->objectName(), QStringLiteral("status"));
    }

    // Two windows over two sets of objects on two databases: each loads and
    // stores the configuration row of its own objects only.
    void cargoConfigUsesItsOwnObjects()
    {
        Base a(QStringLiteral("CONFIG_A"));
        Base b(QStringLiteral("CONFIG_B"));
        a.objetos->config_ds->idlugar = QStringLiteral("1111");
        a.objetos->config_ds->salvo();
        {
            QFile casilla(QStringLiteral("casilla.dna"));
            QVERIFY(casilla.open(QIODevice::WriteOnly));
            casilla.write("2222\n");
        }
        TPrincipal ventanaA(*a.objetos);
        TPrincipal ventanaB(*b.objetos);
        a.objetos->config_ds->idlugar.clear(); // cargo_config reads it back

        norva::test::ScopedRecordingPresenter recorder;
        ventanaA.cargo_config();
        ventanaB.cargo_config();
        QVERIFY(recorder->calls().isEmpty());
        QCOMPARE(a.objetos->config_ds->idlugar, QStringLiteral("1111"));
        QCOMPARE(b.objetos->config_ds->idlugar, QStringLiteral("2222"));
        QCOMPARE(a.idlugarGuardado(), QStringLiteral("1111"));
        QCOMPARE(b.idlugarGuardado(), QStringLiteral("2222"));
    }
};

NORVA_DB_WIDGET_TEST_MAIN(PrincipalTest)
#include "principal_test.moc"
