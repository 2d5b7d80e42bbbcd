/*
 * Drives the main window, TPrincipal, through its menu and tool bar actions and checks what the
 * commands open, ask, report and store. Most tests share one database and one set of objects,
 * m_base; its ds_cabezal is the channel between a command and its dialogs, so tests that depend on
 * its content fill or empty it first. Answers to dialogs are queued as lambdas on a
 * ScopedModalScript before the action is triggered, since the dialogs run inside that call.
 * Messages are caught by a ScopedRecordingPresenter and compared afterwards. Tests that drop a
 * table or rewrite the operation types use a database of their own.
 */
#include "fakes/detached_signer.h"
#include "fakes/fake_http_server.h"
#include "fakes/test_pki.h"
#include "fakes/zip_maker.h"
#include "model/ds_fixture.h"
#include "support/controles.h"
#include "support/modal_script.h"
#include "support/recording_opener.h"
#include "support/espera_corta.h"
#include "support/recording_presenter.h"
#include "support/test_main.h"
#include "support/ui_fixture.h"

#include <common/clock.h>
#include <common/db/sql_log.h>
#include <common/db/transaction.h>
#include <common/registry_store.h>
#include <common/desktop_services.h>
#include <common/http/curl_global.h>
#include <common/http/https_client.h>
#include <common/support_downloads.h>
#include <common/settings.h>
#include <common/widgets/list_view_ex.h>
#include <model/catalogs/reference_data.h>
#include <model/catalogs/aduanas.h>
#include <model/catalogs/ds_tipos_operacion.h>
#include <model/config_ds.h>
#include <model/ds_cabezal.h>
#include <ui/browse/ds_formleer.h>
#include <ui/master/validar_usuario.h>
#include <ui/principal.h>
#include <ui/shared_objects.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>

using namespace norva::ui;
using norva::test::PresenterCall;
using norva::test::TestEnvironment;

namespace {

// The shared objects over a new DS database that doubles as the customs one
// (with the sample customs tables), the DS schema made as the start makes it:
// no program run, no message loop.
struct Base
{
    // Declared before objetos, which is built over a reference to this connection, so it is
    // initialised first and destroyed last.
    std::unique_ptr<norva::common::DBConn> conn;
    std::unique_ptr<ObjetosCompartidos> objetos;

    // The same connection is passed twice to crear_objetos, once for each database it expects. The
    // reference data is loaded before the objects are created, and creo_esquema_ds comes last
    // because it needs the finished objects.
    explicit Base(const QString &nombre)
        : conn(TestEnvironment::instance().connect(TestEnvironment::instance().createDataSource(nombre)))
    {
        norva::model::loadReferenceData(*conn, norva::model::referenceDataDir());
        objetos = crear_objetos(*conn, *conn);
        creo_esquema_ds(*objetos, *conn);
    }
    ~Base() { objetos.reset(); } // before the connection they use

    // Reads the row through a fresh config_ds, so the answer is what the database holds and not
    // what the shared object has in memory.
    QString idlugarGuardado() const
    {
        norva::model::config_ds leida(*conn);
        leida.cargo();
        return leida.idlugar;
    }
};

// The tool tip that explains a disabled command. commandAvailability uses it both ways: a disabled
// action must have it and an enabled one must not.
const QString kNoDisponible = QStringLiteral("No disponible todavia");
// Asked by the SQL command when sql.exe is already in the working folder. sqlLock puts that file
// there and takes this question as the sign that the lock has opened.
const QString kPreguntaSql =
    QStringLiteral("Existe una version del SQL en este equipo, ¿Quiere volver a descargarlo?");

// True only if the file could be opened and all the bytes were accepted. The QFile closes when the
// function ends, so the content is written out before the caller goes on.
bool escriboArchivo(const QString &nombre, const QByteArray &contenido)
{
    QFile f(nombre);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(contenido) == contenido.size();
}

// Takes the place of the program launcher: it notes each start and reports success without running
// anything. remoteCommand installs it through setProgramStarter and reads iniciados afterwards.
class StarterQueAnota : public norva::common::ProgramStarter
{
public:
    bool start(const QString &program, const QStringList &arguments, const QString &) override
    {
        // One entry per start, written as program, bar, arguments, so a start without arguments
        // ends in a bare bar. The third parameter is not recorded.
        iniciados << program + QLatin1Char('|') + arguments.join(QLatin1Char(' '));
        return true;
    }
    QStringList iniciados;
};

// A menu as lines "title/entry=action" ("-" for a separator), submenus inside.
QStringList recorro(const QMenu *menu, const QString &camino)
{
    QStringList lineas;
    // The path grows with each level: "Operaciones" and then "Transportistas" give
    // "Operaciones/Transportistas/Nuevo=Nuevo1". A submenu adds no line of its own, only those of
    // its entries, so an empty submenu would leave no trace in the list.
    for (const QAction *a : menu->actions()) {
        if (a->isSeparator())
            lineas << camino + QStringLiteral("/-");
        else if (a->menu())
            lineas << recorro(a->menu(), camino + QLatin1Char('/') + a->text());
        else
            lineas << camino + QLatin1Char('/') + a->text() + QLatin1Char('=') + a->objectName();
    }
    return lineas;
}

// The program's own INI file with the database account the lock compares with.
void configuroCuenta(const QString &usuario, const QString &password)
{
    // Truncate drops what an earlier row wrote, so the file holds just the CONEXION section with
    // these two keys. An empty argument leaves its key with an empty value, as in the rows without
    // a configured user or password.
    QFile ini(QStringLiteral("NORVA.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(QStringLiteral("[CONEXION]\nUSER=%1\nPASS=%2\n").arg(usuario, password).toUtf8());
    // The user name is cached once read; the file is the one being tested.
    norva::common::WriteIniSetting(QString(), QStringLiteral("CONEXION"), QStringLiteral("USER"), QString());
}

// The whole text of the registry store under the test root, or an empty string if the file cannot
// be opened. sqlLock searches it for the typed password, so a store that was never written counts
// as not holding it.
QString registro()
{
    QFile f(TestEnvironment::instance().root() + QStringLiteral("/config/Tramacorp/registry.ini"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// What is left of a DS after "Eliminar". Conservada keeps its rows and its state, Eliminada leaves
// no row, and DeBaja keeps the rows but sets the state to 0 and the record type to "B".
enum class Resultado { Conservada, Eliminada, DeBaja };

// The places that show a DS's operation type by name.
enum class Lugar { Navegador, NavegadorDeDst, ListaDeEnvio, VentanaDs, Impresion, DesdeManifiesto };

} // namespace

// These let the two enums be used as QTest columns. They stand outside the unnamed namespace
// because the macro specialises a Qt template and has to be used at global scope.
Q_DECLARE_METATYPE(Resultado)
Q_DECLARE_METATYPE(Lugar)

class PrincipalTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<norva::test::UiBase> m_base;
    // A database whose operation types hold "S" and "Z" twice each.
    std::unique_ptr<norva::test::UiBase> m_dosNombres;

    // The header that the window's commands work on. Tests preset it before a command, fill it in
    // a dialog's place and inspect it afterwards. It is valid only while m_base exists, from
    // initTestCase to cleanupTestCase.
    norva::model::ds_cabezal &cabezal() { return *m_base->objetos().ds_cabezal; }

    // A stored DS with something in every table; answers its id.
    int guardoDs(const QString &numero, int ds = 0, int estado = 0)
    {
        // Saves through a header of its own, so the shared cabezal() keeps whatever the test has
        // put in it.
        norva::model::ds_cabezal c(m_base->conn());
        norva::test::llenarDs(c, numero);
        c.ds = ds;
        // Only a positive number gets a numbering date; 0 and the -1 used by one row of eliminar
        // count as unnumbered.
        if (ds > 0)
            c.numerado = QDate(2024, 3, 20);
        c.estado = estado;
        c.Salvo();
        // This row is inserted directly and needs the id of the stored DS, so it has to follow
        // Salvo. failedCommandShowsTheError drops this same table to make a deletion fail.
        norva::test::exec(m_base->conn(),
                          QStringLiteral("insert into ds000012 (id_ds, orden) values (%1, 1)").arg(c.Id));
        return c.Id;
    }

    // Finds an action by its object name among all descendants of the window, or gives null if
    // there is none. The name is what tells apart two actions for one command, such as btnAutos on
    // the tool bar and Nueva1 in the menu.
    QAction *accion(TPrincipal &w, const QString &nombre)
    {
        return w.findChild<QAction *>(nombre);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The program's own tables are made only under its name.
        norva::common::setProgramName(QStringLiteral("NORVA"));
        // Has to come after setProgramName. The tests leave their stored DSs in this database, so
        // checks on stored rows go by the id of a DS and not by totals of a table.
        m_base = std::make_unique<norva::test::UiBase>(QStringLiteral("PRINCIPAL"));
    }

    void cleanupTestCase()
    {
        // Still null if operationNamedAlikeEverywhere did not run; reset accepts that.
        m_dosNombres.reset();
        m_base.reset();
    }

    void cleanup()
    {
        // Runs after each test row, so a file left by one row cannot steer the next: casilla.dna
        // feeds cargo_config, NORVA.ini holds the account, the server and the key, and sql.exe
        // decides whether the SQL command asks its question. Removing a file that is not there
        // merely returns false.
        for (const char *f : {"casilla.dna", "NORVA.ini", "sql.exe", "sql.exe.sig", "1.exe", "1.exe.sig", "1.zip",
                              "1.zip.sig"})
            QFile::remove(QString::fromLatin1(f));
    }

    void showsOverTheObjectsItIsGiven()
    {
        norva::test::ScopedRecordingPresenter recorder;
        Base base(QStringLiteral("VENTANA"));
        TPrincipal principal(*base.objetos);
        principal.show();
        QVERIFY(principal.isVisible());
        // The comparison is exact and includes the blank at the end of the title.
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
        // Database A has a stored place and B has none. After both calls to cargo_config, A must
        // still have its 1111, while B takes 2222 from casilla.dna and stores it.
        a.objetos->config_ds->idlugar = QStringLiteral("1111");
        a.objetos->config_ds->salvo();
        {
            // The inner block closes the file, so its line is written out before cargo_config
            // reads it. The line break is not part of the value expected later.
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
        // The two checks above see only the objects in memory. These read each database again and
        // would catch a value that was not saved, or was saved through the wrong connection.
        QCOMPARE(a.idlugarGuardado(), QStringLiteral("1111"));
        QCOMPARE(b.idlugarGuardado(), QStringLiteral("2222"));
    }

    // Eight buttons, each after a separator, captions under 32 x 32 images.
    void toolBarHoldsTheEightCommands()
    {
        TPrincipal principal(m_base->objetos());
        principal.show();
        // Lets the pending show and layout events run, so that the button sizes measured below are
        // settled.
        QApplication::processEvents();
        auto *barra = principal.findChild<QToolBar *>(QStringLiteral("toolBar"));
        QVERIFY(barra);
        QCOMPARE(barra->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QCOMPARE(barra->iconSize(), QSize(32, 32));
        QStringList botones;
        const QList<QAction *> acciones = barra->actions();
        // Separators sit at the even positions and commands at the odd ones, 1, 3 and so on up to
        // 15, which gives the eight captions compared at the end.
        for (int i = 0; i < acciones.size(); ++i) {
            QAction *a = acciones[i];
            if (i % 2 == 0) {
                QVERIFY2(a->isSeparator(), qPrintable(QString::number(i)));
                continue;
            }
            botones << a->objectName() + QLatin1Char('=') + a->text();
            QVERIFY(!a->icon().isNull());
            // The button is looked up by the name of its action, so the window must give both the
            // same name. The keyboard tests rely on this too, because they recognise the focused
            // button by its object name.
            auto *boton = principal.findChild<QToolButton *>(a->objectName());
            QVERIFY2(boton, qPrintable(a->objectName()));
            QCOMPARE(boton->defaultAction(), a);
            // These are lower bounds: font and style may make a button larger, but it must not be
            // smaller than 89 x 52.
            QVERIFY(boton->width() >= 89 && boton->height() >= 52);
        }
        QCOMPARE(botones, (QStringList{"btnAutos=Nueva", "btnChoferes=Abrir", "ToolButton15=Imprimir",
                                       "ToolButton17=Enviar WS", "ToolButton19=Desde Stock",
                                       "ToolButton21=Desde Manifiesto", "ToolButton23=Asociaciones",
                                       "ToolButton26=Enviar Asoc."}));
    }

    void mainMenuAsItsTable()
    {
        TPrincipal principal(m_base->objetos());
        QStringList lineas;
        for (const QAction *a : principal.menuBar()->actions())
            lineas << recorro(a->menu(), a->text());
        // Order counts as well as content. The part after "=" is the object name by which other
        // tests trigger the entry; it is needed because captions repeat, as with the three entries
        // called "Nuevo", which are Nuevo1, Nuevo2 and Nuevo3.
        QCOMPARE(lineas, (QStringList{"Operaciones/Nueva=Nueva1",
                                      "Operaciones/Abrir=Abrir1",
                                      "Operaciones/Eliminar=Eliminar3",
                                      "Operaciones/Imprimir=Imprimir1",
                                      "Operaciones/-",
                                      "Operaciones/Transportistas/Nuevo=Nuevo1",
                                      "Operaciones/Transportistas/Modificar=Modificar1",
                                      "Operaciones/Transportistas/Eliminar=Eliminar1",
                                      "Operaciones/Consignatarios/Nuevo=Nuevo2",
                                      "Operaciones/Consignatarios/Listar=Listar1",
                                      "Operaciones/Lugares/Nuevo=Nuevo3",
                                      "Operaciones/-",
                                      "Operaciones/Configuracion=Configuracion1",
                                      "Asociaciones/Actualizar Estados de la DST=ActualizarEstadosdelaDST1",
                                      "Acerca de.../Acerca de...=Acercade2",
                                      "Acerca de.../-",
                                      "Acerca de.../Remoto=Remoto1",
                                      "Acerca de.../SQL=SQL1"}));
        QCOMPARE(accion(principal, QStringLiteral("Configuracion1"))->shortcut(), QKeySequence(Qt::Key_F4));
    }

    void commandAvailability_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<bool>("disponible");
        // The 23 names are the eight tool bar commands and the fifteen menu entries that the two
        // tests above list. A command added to the window needs a row here as well as its line
        // there.
        for (const char *n : {"btnAutos", "btnChoferes", "ToolButton15", "Imprimir1", "Nueva1", "Abrir1",
                              "Eliminar3", "SQL1", "Nuevo1", "Modificar1", "Eliminar1", "Nuevo2", "Listar1",
                              "Nuevo3", "Configuracion1", "Acercade2", "ToolButton17", "ToolButton19",
                              "ToolButton21", "ActualizarEstadosdelaDST1", "ToolButton23", "ToolButton26",
                              "Remoto1"})
            QTest::newRow(n) << QString::fromLatin1(n) << true;
    }

    // A command whose dialog does not exist yet is there, disabled, and says why.
    void commandAvailability()
    {
        QFETCH(QString, nombre);
        QFETCH(bool, disponible);
        TPrincipal principal(m_base->objetos());
        QAction *a = accion(principal, nombre);
        QVERIFY(a);
        QCOMPARE(a->isEnabled(), disponible);
        if (disponible)
            QVERIFY(a->toolTip() != kNoDisponible);
        else
            QCOMPARE(a->toolTip(), kNoDisponible);
        // Menus show the tool tips of their entries.
        for (QObject *w : a->associatedObjects()) {
            // QMenu hides the tool tips of its actions by default, so the window has to switch
            // them on for each menu. The associated objects also include the tool bar and its
            // buttons, which the cast skips.
            if (auto *menu = qobject_cast<QMenu *>(w))
                QVERIFY2(menu->toolTipsVisible(), qPrintable(menu->objectName()));
        }
    }

    // F4 runs "Configuracion" wherever the focus is in the window, menus closed.
    void f4ReachesConfigurationFromAnywhere()
    {
        TPrincipal principal(m_base->objetos());
        // Shortcuts are matched only in the active window, so the key clicks below would do
        // nothing in a window that is merely visible.
        QVERIFY(norva::test::muestroActiva(principal));
        QAction *configuracion = accion(principal, QStringLiteral("Configuracion1"));
        QSignalSpy disparos(configuracion, &QAction::triggered);
        norva::test::ScopedModalScript script;
        // Both answers are queued ahead because each dialog runs its own event loop inside
        // keyClick, which does not return until the dialog is closed.
        script->thenReject().thenReject();
        auto *boton = principal.findChild<QToolButton *>(QStringLiteral("btnChoferes"));
        boton->setFocus();
        QTest::keyClick(boton, Qt::Key_F4);
        QCOMPARE(disparos.count(), 1);
        // The dialog took the activation; the user comes back to the window.
        principal.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&principal));
        principal.statusBar()->setFocus();
        // The second key press comes from the status bar and not from a button. The count going
        // from 1 to 2 shows that the shortcut belongs to the window and not to the focused widget.
        QTest::keyClick(principal.statusBar(), Qt::Key_F4);
        QCOMPARE(disparos.count(), 2);
        QCOMPARE(script->shown(), (QStringList{QStringLiteral("Tconfiguracion"), QStringLiteral("Tconfiguracion")}));
    }

    // The keyboard starts on the tool bar: Tab walks it button by button, in
    // its order, and comes round again.
    void tabWalksTheToolBar()
    {
        TPrincipal principal(m_base->objetos());
        QVERIFY(norva::test::muestroActiva(principal));
        // The window opens with its first button in focus.
        QStringList visitados{QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString()};
        // Eight Tabs after the starting entry make nine names: the eight buttons in order and
        // btnAutos again, which shows that the circle closes.
        for (int i = 0; i < 8; ++i) {
            QWidget *foco = QApplication::focusWidget();
            // The key goes to whatever has the focus at this moment, so each step starts where the
            // last one ended. The window itself receives it if nothing has the focus.
            QTest::keyClick(foco ? foco : &principal, Qt::Key_Tab);
            visitados << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
        }
        QCOMPARE(visitados, (QStringList{"btnAutos", "btnChoferes", "ToolButton15", "ToolButton17", "ToolButton19",
                                         "ToolButton21", "ToolButton23", "ToolButton26", "btnAutos"}));
    }

    void toolBarCommandsRunFromTheKeyboard_data()
    {
        QTest::addColumn<QString>("boton");
        QTest::addColumn<int>("tecla");
        QTest::addColumn<QString>("dialogo");
        QTest::newRow("Enviar WS, Space") << "ToolButton17" << int(Qt::Key_Space) << "Tdsenviows";
        QTest::newRow("Enviar WS, Enter") << "ToolButton17" << int(Qt::Key_Return) << "Tdsenviows";
        // Keypad Enter is a key of its own in Qt, Key_Enter as against Key_Return, and the test
        // sends it with the keypad modifier, as a real keypad does.
        QTest::newRow("Desde Stock, keypad Enter") << "ToolButton19" << int(Qt::Key_Enter) << "Tds_formGenerar";
        QTest::newRow("Desde Manifiesto, Space") << "ToolButton21" << int(Qt::Key_Space) << "Tds_GenerarManif";
        QTest::newRow("Asociaciones, Enter") << "ToolButton23" << int(Qt::Key_Return) << "Tdsleer_oper";
        QTest::newRow("Enviar Asoc., Space") << "ToolButton26" << int(Qt::Key_Space) << "Tdsenvio_aso";
    }

    // A user without a mouse reaches the button with Tab and runs its command.
    void toolBarCommandsRunFromTheKeyboard()
    {
        QFETCH(QString, boton);
        QFETCH(int, tecla);
        QFETCH(QString, dialogo);
        TPrincipal principal(m_base->objetos());
        QVERIFY(norva::test::muestroActiva(principal));
        norva::test::ScopedRecordingPresenter recorder;
        norva::test::ScopedModalScript script;
        script->thenReject();
        // At most eight Tabs, one full round of the bar. A button that cannot be reached ends the
        // loop and fails in the name comparison below, where an open-ended loop would hang.
        for (int i = 0; i < 8 && !(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == boton);
             ++i) {
            QWidget *foco = QApplication::focusWidget();
            QTest::keyClick(foco ? foco : &principal, Qt::Key_Tab);
        }
        QWidget *foco = QApplication::focusWidget();
        QVERIFY(foco);
        QCOMPARE(foco->objectName(), boton);
        // The command opens its dialog and has it rejected inside this call, so the script's
        // record is complete when the call returns.
        QTest::keyClick(foco, Qt::Key(tecla), tecla == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(script->shown(), QStringList{dialogo});
        QCOMPARE(script->unexpected(), 0);
    }

    // A new DS opens on D.S.E.: its "Transporte Ing:" offers both entry
    // transports of the shipped sample data by name, no blank entry.
    void nuevaOffersTheEntryTransportsByName()
    {
        // A fresh database, so the transports offered are those of the loaded reference data and
        // not something another test has stored.
        Base base(QStringLiteral("TRANSPORTE"));
        TPrincipal principal(*base.objetos);
        principal.show();
        QVERIFY(QTest::qWaitForWindowExposed(&principal));
        norva::test::ScopedRecordingPresenter recorder;
        norva::test::ScopedModalScript script;
        QString operacion;
        // Starts as the value that fails, so the check below also catches a window that never
        // opened.
        bool visible = false;
        QStringList transportes;
        // The widgets are read here because the dialog exists only while the command runs. The
        // values leave through the captured variables and are checked later: a failed QCOMPARE in
        // this lambda would return from the lambda alone, skip the reject and leave the dialog
        // open.
        script->then([&](QDialog &d) {
            operacion = d.findChild<QComboBox *>(QStringLiteral("tipo"))->currentText();
            // isHidden asks whether the widget itself was hidden, so the answer does not depend on
            // the dialog already being on screen.
            visible = !d.findChild<QWidget *>(QStringLiteral("via_transporte"))->isHidden();
            const auto *via = d.findChild<QComboBox *>(QStringLiteral("viaTransporte"));
            for (int i = 0; i < via->count(); ++i)
                transportes << via->itemText(i);
            d.reject();
        });
        QTest::mouseClick(principal.findChild<QToolButton *>(QStringLiteral("btnAutos")), Qt::LeftButton);
        QCOMPARE(script->shown(), QStringList{QStringLiteral("TDS")});
        QCOMPARE(operacion, QStringLiteral("D.S.E."));
        QVERIFY(visible);
        QCOMPARE(transportes, (QStringList{"CARRETERO", "MULTIMODAL"}));
    }

    void masterDataCommandsOpenTheirDialogs_data()
    {
        QTest::addColumn<QString>("orden");
        QTest::addColumn<QString>("dialogo");
        QTest::newRow("Transportistas > Nuevo") << "Nuevo1" << "Tnuevo_transp";
        // Modifying and deleting a carrier both start by asking for a name, so with that dialog
        // cancelled the two rows look the same.
        QTest::newRow("Transportistas > Modificar") << "Modificar1" << "TPido_nombre";
        QTest::newRow("Transportistas > Eliminar") << "Eliminar1" << "TPido_nombre";
        QTest::newRow("Consignatarios > Nuevo") << "Nuevo2" << "Tnuevo_consign";
        QTest::newRow("Consignatarios > Listar") << "Listar1" << "TfrmListaCons";
        QTest::newRow("Lugares > Nuevo") << "Nuevo3" << "Tlugar";
        QTest::newRow("Configuracion") << "Configuracion1" << "Tconfiguracion";
        QTest::newRow("Acerca de...") << "Acercade2" << "Tacerca_norva";
        QTest::newRow("Enviar WS") << "ToolButton17" << "Tdsenviows";
        QTest::newRow("Enviar Asoc.") << "ToolButton26" << "Tdsenvio_aso";
        QTest::newRow("Actualizar Estados de la DST") << "ActualizarEstadosdelaDST1" << "Testados_dst";
        // In these two rows the DS window would follow an accepted dialog, as
        // generatedDsOpensInTheDsWindow shows. Here the cancel has to stop the command after the
        // first one.
        QTest::newRow("Desde Stock, cancelled") << "ToolButton19" << "Tds_formGenerar";
        QTest::newRow("Desde Manifiesto, cancelled") << "ToolButton21" << "Tds_GenerarManif";
    }

    void asociacionesChecksNumberThenType_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<int>("ds");
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<bool>("abre");
        QTest::newRow("unnumbered DST") << "Z" << 0 << "DS debe estar numerada para asociar" << false;
        // This row fixes the order of the checks: type "D" is wrong as well, yet only the missing
        // number is reported.
        QTest::newRow("unnumbered, other type") << "D" << 0 << "DS debe estar numerada para asociar" << false;
        QTest::newRow("numbered, other type") << "D" << 77 << "DS debe ser DST para asociar" << false;
        QTest::newRow("numbered DST") << "Z" << 78 << QString() << true;
    }

    // The browser lists DSTs only; the number is checked before the type.
    void asociacionesChecksNumberThenType()
    {
        QFETCH(QString, tipo);
        QFETCH(int, ds);
        QFETCH(QString, mensaje);
        QFETCH(bool, abre);
        norva::model::ds_cabezal c(m_base->conn());
        // The row's tag becomes part of the number, so each row stores a DS with a number of its
        // own in the shared database.
        norva::test::llenarDs(c, QStringLiteral("ASOC-") + QString::fromLatin1(QTest::currentDataTag()));
        c.TpoTmt = tipo;
        c.ds = ds;
        if (ds > 0)
            c.numerado = QDate(2024, 3, 20);
        c.Salvo();
        norva::test::ScopedRecordingPresenter recorder;
        TPrincipal principal(m_base->objetos());
        norva::test::ScopedModalScript script;
        QString tipoDelBrowser;
        script->then([&](QDialog &d) {
            tipoDelBrowser = d.findChild<QComboBox *>(QStringLiteral("tipo"))->currentText();
            // Plays the user's pick by setting codigo directly, which lets a DS that the list does
            // not offer, such as one of type "D", reach the command's own checks. The cast is
            // unchecked, so the first dialog of the command has to be a Tdsleer_oper.
            static_cast<Tdsleer_oper &>(d).codigo = c.Id;
            d.accept();
        });
        // Only the numbered DST leads to a second dialog, and this answer closes it at once. The
        // other rows queue nothing, because nothing may follow the browser.
        if (abre)
            script->thenReject();
        accion(principal, QStringLiteral("ToolButton23"))->trigger();
        QCOMPARE(tipoDelBrowser, m_base->objetos().ds_tipos_operacion->doy_nombre(QStringLiteral("Z")));
        QStringList errores;
        // Calls of every kind are collected, so an unwanted question or system error fails the row
        // just as a wrong error text does.
        for (const auto &call : recorder->calls())
            errores << call.text;
        QCOMPARE(errores, mensaje.isEmpty() ? QStringList() : QStringList{mensaje});
        QCOMPARE(script->shown().size(), abre ? 2 : 1);
        if (abre)
            QCOMPARE(script->shown().at(1), QStringLiteral("TfrmAsoDstManif"));
    }

    // "Desde Stock" starts from an empty DS: the command empties it before its
    // dialog opens, and a cancelled generation leaves it empty.
    void desdeStockStartsFromAnEmptyDs()
    {
        // Leaves the content of another DS in the shared header; the next check makes sure there
        // is something for the command to clear.
        norva::test::llenarDs(cabezal(), QStringLiteral("ANTERIOR"));
        QVERIFY(cabezal().lineas.Count() > 0);
        TPrincipal principal(m_base->objetos());
        norva::test::ScopedModalScript script;
        // Neither -1 nor the "?" below can come from an empty DS, so the comparisons fail if the
        // dialog never opens.
        int lineas = -1;
        QString numero = QStringLiteral("?");
        script->then([&](QDialog &d) {
            lineas = cabezal().lineas.Count();
            numero = cabezal().numero;
            d.reject();
        });
        accion(principal, QStringLiteral("ToolButton19"))->trigger();
        QCOMPARE(script->shown(), QStringList{QStringLiteral("Tds_formGenerar")});
        QCOMPARE(lineas, 0);
        QCOMPARE(numero, QString());
        QCOMPARE(cabezal().lineas.Count(), 0);
    }

    void generatedDsOpensInTheDsWindow_data()
    {
        QTest::addColumn<QString>("orden");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<int>("aduana");
        QTest::addColumn<QString>("tipoEnVentana");
        // The second value is the letter put in the header and the last is the name that the DS
        // window must show for it: "D" gives TRASLADO and "T" gives TRASBORDO.
        QTest::newRow("Desde Stock") << "ToolButton19" << "D" << int(norva::test::semilla::aduanaCatorce)
                                     << "TRASLADO";
        QTest::newRow("Desde Manifiesto") << "ToolButton21" << "T" << int(norva::test::semilla::aduanaColonia)
                                          << "TRASBORDO";
    }

    // The DS a generation built opens in the DS window with its office (and,
    // from manifests, its operation type) selected and their handlers run:
    // the warehouses are those of that office.
    void generatedDsOpensInTheDsWindow()
    {
        QFETCH(QString, orden);
        QFETCH(QString, tipo);
        QFETCH(int, aduana);
        QFETCH(QString, tipoEnVentana);
        TPrincipal principal(m_base->objetos());
        norva::test::ScopedModalScript script;
        QString tipoMostrado, aduanaMostrada;
        QStringList depositos;
        script
            ->then([&](QDialog &d) {
                // Does the work of the generation in the dialog's place: it empties the header,
                // sets type and office and adds one line. Accepting then tells the command that
                // there is a DS to open.
                cabezal().Inicializar();
                cabezal().TpoTmt = tipo;
                cabezal().CodAdu = aduana;
                cabezal().lineas.Add();
                d.accept();
            })
            .then([&](QDialog &d) {
                tipoMostrado = d.findChild<QComboBox *>(QStringLiteral("tipo"))->currentText();
                aduanaMostrada = d.findChild<QComboBox *>(QStringLiteral("aduanas"))->currentText();
                auto *combo = d.findChild<QComboBox *>(QStringLiteral("depositos"));
                for (int i = 0; i < combo->count(); ++i)
                    depositos << combo->itemText(i);
                d.reject();
            });
        accion(principal, orden)->trigger();
        // Checked before at(1) is used, which would be out of range if the second window had not
        // opened.
        QCOMPARE(script->shown().size(), 2);
        QCOMPARE(script->shown().at(1), QStringLiteral("TDS"));
        QCOMPARE(aduanaMostrada, m_base->objetos().aduanas->doy_nombre(aduana));
        QCOMPARE(tipoMostrado, tipoEnVentana);
        QCOMPARE(cabezal().CodAdu, aduana);
        // Of the two offices, this row's is the one whose number of warehouses is compared. It
        // shows that the list was filled for the office and not merely that the office was
        // selected.
        if (tipo == QLatin1String("D")) {
            QCOMPARE(depositos.size(), 2); // the two warehouses of office 14
        }
    }

    void unnamedHandlersTakeTheirCommandsSteps_data()
    {
        QTest::addColumn<QString>("manejador");
        QTest::addColumn<QStringList>("dialogos");
        QTest::addColumn<QString>("tipo"); // the picker's operation type, "Z" for DSTs only
        QTest::newRow("as Desde Stock") << "ToolButton2Click" << QStringList{"Tds_formGenerar"} << "";
        QTest::newRow("as Desde Manifiesto") << "ToolButton6Click" << QStringList{"Tds_GenerarManif"} << "";
        QTest::newRow("as Imprimir") << "ToolButton7Click" << QStringList{"Tdsleer_oper"} << "";
        QTest::newRow("as Asociaciones") << "ToolButton10Click" << QStringList{"Tdsleer_oper"} << "Z";
        QTest::newRow("as Enviar Asoc.") << "ToolButton12Click" << QStringList{"Tdsenvio_aso"} << "";
        QTest::newRow("as Enviar WS") << "ToolButton13Click" << QStringList{"Tdsenviows"} << "";
        // The last three handlers must open nothing. The answer queued by the test stays unused in
        // these rows, so the test compares the dialogs shown and does not ask for pending answers.
        QTest::newRow("nothing 1") << "ToolButton1Click" << QStringList() << "";
        QTest::newRow("nothing 3") << "ToolButton3Click" << QStringList() << "";
        QTest::newRow("nothing Mensa") << "MensaClick" << QStringList() << "";
    }

    // Cancelled at their first dialog, as the commands they copy are.
    void unnamedHandlersTakeTheirCommandsSteps()
    {
        QFETCH(QString, manejador);
        QFETCH(QString, tipo);
        norva::test::ScopedRecordingPresenter recorder;
        TPrincipal principal(m_base->objetos());
        norva::test::ScopedModalScript script;
        QString tipoDelBrowser;
        script->then([&](QDialog &d) {
            // Other windows have a combo called "tipo" as well, the DS window among them, so the
            // cast limits the reading to the browser.
            if (auto *tipos = d.findChild<QComboBox *>(QStringLiteral("tipo")); tipos && qobject_cast<Tdsleer_oper *>(&d))
                tipoDelBrowser = tipos->currentText();
            d.reject();
        });
        // The handlers are called by name through the meta-object. invokeMethod returns false if
        // there is no such slot, so a renamed handler fails here. The call stays in this thread
        // and returns after the dialog has closed.
        QVERIFY(QMetaObject::invokeMethod(&principal, manejador.toLatin1().constData()));
        // QTEST compares with the named column of the current row, which is why "dialogos" is not
        // fetched above.
        QTEST(script->shown(), "dialogos");
        QCOMPARE(script->unexpected(), 0);
        QVERIFY(recorder->calls().isEmpty());
        // An empty tipo stands for a browser without a filter, which shows "TODAS LAS
        // OPERACIONES". "Z" is translated through the operation types, so the name is not fixed in
        // the table.
        if (script->shown() == QStringList{"Tdsleer_oper"})
            QCOMPARE(tipoDelBrowser, tipo.isEmpty() ? QStringLiteral("TODAS LAS OPERACIONES")
                                                    : m_base->objetos().ds_tipos_operacion->doy_nombre(tipo));
    }

    // Each entry opens its dialog; cancelled, nothing follows it.
    void masterDataCommandsOpenTheirDialogs()
    {
        QFETCH(QString, orden);
        QFETCH(QString, dialogo);
        norva::test::ScopedRecordingPresenter recorder;
        TPrincipal principal(m_base->objetos());
        norva::test::ScopedModalScript script;
        script->thenReject();
        accion(principal, orden)->trigger();
        // The list must hold exactly this name; a dialog opened after the cancel would make it
        // longer.
        QCOMPARE(script->shown(), QStringList{dialogo});
        QCOMPARE(script->unexpected(), 0);
        QVERIFY(recorder->calls().isEmpty());
    }

    void nuevaOpensABlankDs_data()
    {
        QTest::addColumn<QString>("orden");
        QTest::newRow("tool bar") << QStringLiteral("btnAutos");
        QTest::newRow("menu") << QStringLiteral("Nueva1");
    }

    void nuevaOpensABlankDs()
    {
        QFETCH(QString, orden);
        // Puts a stored DS in the shared header first. If the command did not empty it, the window
        // would show this id, number and lines.
        const int id = guardoDs(QStringLiteral("NUEVA-PREVIA"));
        QVERIFY(cabezal().Cargo(id));
        TPrincipal principal(m_base->objetos());
        norva::test::ScopedModalScript script;
        int idEnVentana = -1;
        QString numeroEnVentana = QStringLiteral("?");
        int lineasEnVentana = -1;
        script->then([&](QDialog &d) {
            // Read while the DS window is open, since this is the state the window works on; after
            // it closes, the values could already be different.
            idEnVentana = cabezal().Id;
            numeroEnVentana = cabezal().numero;
            lineasEnVentana = cabezal().lineas.Count();
            d.reject();
        });
        accion(principal, orden)->trigger();
        QCOMPARE(script->shown(), QStringList{QStringLiteral("TDS")});
        // A blank DS has Id 0, an empty number and no lines. The starting values -1 and "?" make
        // these checks fail if the window did not open.
        QCOMPARE(idEnVentana, 0);
        QCOMPARE(numeroEnVentana, QString());
        QCOMPARE(lineasEnVentana, 0);
    }

    void abrirOpensThePickedDs_data()
    {
        QTest::addColumn<QString>("orden");
        QTest::newRow("tool bar") << QStringLiteral("btnChoferes");
        QTest::newRow("menu") << QStringLiteral("Abrir1");
    }

    void abrirOpensThePickedDs()
    {
        QFETCH(QString, orden);
        // Another stored DS, so that a command opening some DS other than the picked one can be
        // noticed.
        guardoDs(QStringLiteral("ABRIR-OTRA"));
        const int id = guardoDs(QStringLiteral("ABRIR-ELEGIDA"), 4321, 3);
        // The header is emptied after saving, so the id and number seen in the window can only
        // come from the command loading the picked DS.
        cabezal().Inicializar();
        TPrincipal principal(m_base->objetos());
        norva::test::ScopedModalScript script;
        QString tipoPedido = QStringLiteral("?");
        int idEnVentana = -1;
        QString numeroEnVentana;
        script
            ->then([&](QDialog &d) {
                auto &browser = static_cast<Tdsleer_oper &>(d);
                browser.codigo = id;
                d.accept();
            })
            .then([&](QDialog &d) {
                idEnVentana = cabezal().Id;
                numeroEnVentana = cabezal().numero;
                d.accept();
            });
        accion(principal, orden)->trigger();
        QCOMPARE(script->shown(), (QStringList{QStringLiteral("Tdsleer_oper"), QStringLiteral("TDS")}));
        QCOMPARE(idEnVentana, id);
        QCOMPARE(numeroEnVentana, QStringLiteral("ABRIR-ELEGIDA"));
        // The window was accepted and not cancelled, and the header must still hold the number
        // 4321 that was stored.
        QCOMPARE(cabezal().ds, 4321);
    }

    void imprimirOpensThePickedDsPrintOnce_data()
    {
        QTest::addColumn<QString>("orden");
        QTest::newRow("tool bar") << QStringLiteral("ToolButton15");
        QTest::newRow("menu") << QStringLiteral("Imprimir1");
    }

    // The picked DS is printed from the shipped templates (the working folder
    // has none) and its page opened once; a cancelled pick prints nothing.
    void imprimirOpensThePickedDsPrintOnce()
    {
        QFETCH(QString, orden);
        const int id = guardoDs(QStringLiteral("IMPRIMIR-ESTA"), 4321, 3);
        // Records the page that would be opened on the desktop. The previous opener is kept so
        // that it can be put back.
        auto opener = std::make_shared<norva::test::RecordingOpener>();
        const auto anterior = norva::common::setDesktopOpener(opener);
        TPrincipal principal(m_base->objetos());
        norva::test::ScopedModalScript script;
        // The first answer cancels the browser and the second picks the DS, matching the two
        // triggers below in that order.
        script->thenReject().then([&](QDialog &d) {
            static_cast<Tdsleer_oper &>(d).codigo = id;
            d.accept();
        });
        accion(principal, orden)->trigger();
        QCOMPARE(opener->opened.size(), 0);
        accion(principal, orden)->trigger();
        // Put back before the comparisons: a failed QCOMPARE returns from the test at once and
        // would leave this opener installed for the tests that follow.
        norva::common::setDesktopOpener(anterior);
        QCOMPARE(script->shown(), (QStringList{QStringLiteral("Tdsleer_oper"), QStringLiteral("Tdsleer_oper")}));
        QCOMPARE(opener->opened.size(), 1);
        QFile pagina(opener->opened.constFirst());
        QVERIFY(pagina.open(QIODevice::ReadOnly));
        const QString html = QString::fromLatin1(pagina.readAll());
        // The number is printed with six digits, so 4321 becomes 004321.
        QVERIFY(html.contains(QLatin1String("004321")));
        // What the reader sees: the page names this program's declaration.
        QTextDocument documento;
        // Parsing the page decodes its entities, so the accented letter compares equal whether the
        // page writes it as an entity or as a Latin-1 byte.
        documento.setHtml(html);
        QCOMPARE(documento.metaInformation(QTextDocument::DocumentTitle),
                 QStringLiteral("Declaraci\u00f3n Simplificada 004321"));
        // Takes the text up to the first line break, which is the visible heading. Unlike the
        // document title above, it does not carry the number.
        QCOMPARE(documento.toPlainText().section(QLatin1Char('\n'), 0, 0).trimmed(),
                 QStringLiteral("Declaraci\u00f3n Simplificada"));
    }

    // A letter stored twice in the operation types, first under one name and
    // then under another: every place names it alike, by the least name.
    void operationNamedAlikeEverywhere_data()
    {
        QTest::addColumn<Lugar>("lugar");
        QTest::addColumn<QString>("nombre");
        QTest::newRow("browser list") << Lugar::Navegador << "EXPORTACION";
        // The one row that looks at the letter "Z"; the others look at "S".
        QTest::newRow("browser of DSTs, its type") << Lugar::NavegadorDeDst << "D.S.T.";
        QTest::newRow("send list") << Lugar::ListaDeEnvio << "EXPORTACION";
        QTest::newRow("DS window") << Lugar::VentanaDs << "EXPORTACION";
        QTest::newRow("print") << Lugar::Impresion << "EXPORTACION";
        QTest::newRow("Desde Manifiesto") << Lugar::DesdeManifiesto << "EXPORTACION";
    }

    void operationNamedAlikeEverywhere()
    {
        QFETCH(Lugar, lugar);
        // Built for the first row and reused by the rest. It is a separate database because
        // rewriting ds000003 in m_base would change the names of "S" and "Z" under the other
        // tests.
        if (!m_dosNombres) {
            m_dosNombres = std::make_unique<norva::test::UiBase>(QStringLiteral("DOS_NOMBRES"));
            // In both pairs the least name is inserted second: EXPORTACION sorts before TRASLADO A
            // DEPOSITO, and D.S.T. before TRANSITO DST. A place that simply took the first stored
            // row would therefore show the wrong name.
            norva::test::execAll(m_dosNombres->conn(),
                                 {"delete from ds000003 where codigo='S' or codigo='Z'",
                                  "insert into ds000003 values ('S', 'TRASLADO A DEPOSITO', 'E', 0)",
                                  "insert into ds000003 values ('S', 'EXPORTACION', 'E', 0)",
                                  "insert into ds000003 values ('Z', 'TRANSITO DST', 'S', 0)",
                                  "insert into ds000003 values ('Z', 'D.S.T.', 'S', 0)"});
        }
        ObjetosCompartidos &objetos = m_dosNombres->objetos();
        objetos.config_ds->cargo();
        objetos.config_ds->nombre = QStringLiteral("Agencia Dos Nombres");
        objetos.config_ds->salvo();
        norva::model::ds_cabezal c(m_dosNombres->conn());
        norva::test::llenarDs(c, QStringLiteral("DOS-NOMBRES"));
        c.TpoTmt = QStringLiteral("S");
        c.NombreDcl = objetos.config_ds->nombre;
        c.fechaIngresado = norva::common::now().date();
        c.Salvo();
        // Deletes the DS even if a check returns early. Each row stores the same number,
        // DOS-NOMBRES, and columnaDe finds its line by that number, so a DS left over from an
        // earlier row could be taken for this one.
        const auto borro = qScopeGuard([&] { c.eliminar(); });

        auto opener = std::make_shared<norva::test::RecordingOpener>();
        const auto anterior = norva::common::setDesktopOpener(opener);
        const auto vuelvo = qScopeGuard([&] { norva::common::setDesktopOpener(anterior); });
        TPrincipal principal(objetos);
        norva::test::ScopedModalScript script;
        QString mostrado;
        const auto elijo = [&](QDialog &d) {
            static_cast<Tdsleer_oper &>(d).codigo = c.Id;
            d.accept();
        };
        // Works for the browser and for the DS window, since both call their operation type combo
        // "tipo".
        const auto tipoDe = [&](QDialog &d) {
            mostrado = d.findChild<QComboBox *>(QStringLiteral("tipo"))->currentText();
            d.reject();
        };
        // The column under that heading of the row of this DS.
        const auto columnaDe = [&](QDialog &d, const char *lista, const QString &titulo) {
            // The column is found by its heading, so its position does not matter. If the heading
            // or the DS is missing, mostrado stays empty and the final comparison fails.
            auto *l = d.findChild<norva::common::TListViewEx *>(QLatin1String(lista));
            for (int col = 0; col < l->columnCount(); ++col) {
                if (l->headerItem()->text(col) != titulo)
                    continue;
                for (int i = 0; i < l->ItemCount(); ++i) {
                    if (l->Item(i)->Caption() == c.numero)
                        mostrado = l->Item(i)->text(col);
                }
            }
            d.reject();
        };
        QString orden;
        // Each case chooses the command and queues the answers that lead to the place under test.
        // A lambda fills mostrado, except for printing, where it is read from the page after the
        // command has ended.
        switch (lugar) {
        case Lugar::Navegador:
            orden = QStringLiteral("btnChoferes");
            script->then([&](QDialog &d) { columnaDe(d, "lista", QStringLiteral("Tipo operacion")); });
            break;
        case Lugar::NavegadorDeDst:
            orden = QStringLiteral("ToolButton23");
            script->then(tipoDe);
            break;
        case Lugar::ListaDeEnvio:
            orden = QStringLiteral("ToolButton17");
            // This window calls its list "Lista", with a capital, and heads the column
            // "Operacion". findChild compares names exactly, so the browser's "lista" would not be
            // found here.
            script->then([&](QDialog &d) { columnaDe(d, "Lista", QStringLiteral("Operacion")); });
            break;
        case Lugar::VentanaDs:
            orden = QStringLiteral("btnChoferes");
            script->then(elijo).then(tipoDe);
            break;
        case Lugar::Impresion:
            orden = QStringLiteral("ToolButton15");
            script->then(elijo);
            break;
        case Lugar::DesdeManifiesto:
            orden = QStringLiteral("ToolButton21");
            script
                ->then([&](QDialog &d) {
                    // No stored DS is picked in this case: the header is filled as a generation
                    // would leave it, and the name is then read from the DS window that follows.
                    objetos.ds_cabezal->Inicializar();
                    objetos.ds_cabezal->TpoTmt = QStringLiteral("S");
                    objetos.ds_cabezal->CodAdu = norva::test::semilla::aduanaColonia;
                    objetos.ds_cabezal->lineas.Add();
                    d.accept();
                })
                .then(tipoDe);
            break;
        }
        accion(principal, orden)->trigger();
        // Every queued answer must have been used; otherwise the command stopped short of the
        // window whose name is wanted.
        QCOMPARE(script->pending(), 0);
        QCOMPARE(script->unexpected(), 0);
        if (lugar == Lugar::Impresion) {
            QCOMPARE(opener->opened.size(), 1);
            QFile pagina(opener->opened.constFirst());
            QVERIFY(pagina.open(QIODevice::ReadOnly));
            // The page's cell "<#cTO> <#TipoOper>".
            const QRegularExpressionMatch celda = QRegularExpression(QStringLiteral("<td>S ([^<]*)</td>"))
                                                      .match(QString::fromLatin1(pagina.readAll()));
            QVERIFY(celda.hasMatch());
            // The group takes what follows the letter and the blank, so a cell that reads "S
            // EXPORTACION" gives "EXPORTACION".
            mostrado = celda.captured(1);
        }
        QTEST(mostrado, "nombre");
    }

    void abrirWithoutAPickOpensNothing_data()
    {
        QTest::addColumn<bool>("acepta");
        QTest::newRow("pick cancelled") << false;
        QTest::newRow("picked DS deleted meanwhile") << true;
    }

    // The header keeps what it held and no window opens.
    void abrirWithoutAPickOpensNothing()
    {
        QFETCH(bool, acepta);
        const int cargada = guardoDs(QStringLiteral("ABRIR-CARGADA"));
        const int borrada = guardoDs(QStringLiteral("ABRIR-BORRADA"));
        {
            // Deletes through a header of its own. After this block the id in borrada belongs to
            // no stored DS.
            norva::model::ds_cabezal c(m_base->conn());
            QVERIFY(c.Cargo(borrada));
            c.eliminar();
        }
        // The header holds a different, existing DS. Its id and number must survive the command,
        // which shows that a failed load does not empty the header.
        QVERIFY(cabezal().Cargo(cargada));
        TPrincipal principal(m_base->objetos());
        norva::test::ScopedRecordingPresenter recorder;
        norva::test::ScopedModalScript script;
        script->then([&](QDialog &d) {
            // Both rows set the id of the deleted DS and differ only in how the dialog ends. On
            // accept the command goes on to load it and has to cope with finding nothing.
            static_cast<Tdsleer_oper &>(d).codigo = borrada;
            if (acepta)
                d.accept();
            else
                d.reject();
        });
        accion(principal, QStringLiteral("Abrir1"))->trigger();
        QCOMPARE(script->shown(), QStringList{QStringLiteral("Tdsleer_oper")});
        QCOMPARE(script->unexpected(), 0);
        QCOMPARE(cabezal().Id, cargada);
        QCOMPARE(cabezal().numero, QStringLiteral("ABRIR-CARGADA"));
        // Picking a DS that is gone is silent: no message of any kind is expected.
        QVERIFY(recorder->calls().isEmpty());
    }

    void eliminar_data()
    {
        QTest::addColumn<int>("ds");
        QTest::addColumn<int>("estado");
        QTest::addColumn<bool>("confirma");
        QTest::addColumn<bool>("pregunta");
        QTest::addColumn<Resultado>("resultado");
        // State 5 is a DS waiting for its answer. It is refused with or without a number, and
        // before the question, so the "yes" queued for these two rows must never be asked for.
        QTest::newRow("pending answer: refused before any question") << 0 << 5 << true << false << Resultado::Conservada;
        QTest::newRow("numbered pending answer: refused") << 555 << 5 << true << false << Resultado::Conservada;
        QTest::newRow("unnumbered: deleted") << 0 << 0 << true << true << Resultado::Eliminada;
        // What decides is whether the number is above zero: -1 is deleted just like 0, while 555
        // is only marked.
        QTest::newRow("negative number: deleted") << -1 << 2 << true << true << Resultado::Eliminada;
        QTest::newRow("numbered: marked B") << 555 << 3 << true << true << Resultado::DeBaja;
        QTest::newRow("unnumbered, No: kept") << 0 << 0 << false << true << Resultado::Conservada;
        QTest::newRow("numbered, No: kept") << 555 << 3 << false << true << Resultado::Conservada;
    }

    void eliminar()
    {
        QFETCH(int, ds);
        QFETCH(int, estado);
        QFETCH(bool, confirma);
        QFETCH(bool, pregunta);
        QFETCH(Resultado, resultado);
        // Static, so the count goes on across the rows and each DS gets a number of its own:
        // BORRAR-1, BORRAR-2 and so on.
        static int caso = 0;
        const QString numero = QStringLiteral("BORRAR-%1").arg(++caso);
        const int id = guardoDs(numero, ds, estado);
        // A second DS whose row count must not change, which catches a deletion that is not
        // limited to the picked id.
        const int vecina = guardoDs(QStringLiteral("VECINA"));
        norva::common::DBConn &db = m_base->conn();
        const int filas = norva::test::filasDelDs(db, id);
        const int filasVecina = norva::test::filasDelDs(db, vecina);
        // The shared header starts empty, so the command has to load the picked DS itself to know
        // its state and number.
        cabezal().Inicializar();

        TPrincipal principal(m_base->objetos());
        norva::test::ScopedRecordingPresenter recorder;
        recorder->queueConfirm(confirma);
        norva::test::ScopedModalScript script;
        script->then([&](QDialog &d) {
            static_cast<Tdsleer_oper &>(d).codigo = id;
            d.accept();
        });
        accion(principal, QStringLiteral("Eliminar3"))->trigger();

        QCOMPARE(script->shown(), QStringList{QStringLiteral("Tdsleer_oper")});
        // The question names the DS by its numero, for example BORRAR-5, and not by the number 555
        // held in ds.
        QCOMPARE(recorder->texts(PresenterCall::Kind::Confirm),
                 pregunta ? QStringList{QStringLiteral("Confirma la eliminacion de la DS nro:") + numero}
                          : QStringList());
        QCOMPARE(recorder->texts(PresenterCall::Kind::Error),
                 estado == 5 ? QStringList{QStringLiteral("No se puede eliminar una DS pendiente de respuesta")}
                             : QStringList());
        QCOMPARE(norva::test::filasDelDs(db, vecina), filasVecina);

        // A fresh header, so the checks below are about the stored rows and not about what the
        // command left in memory.
        norva::model::ds_cabezal leida(db);
        switch (resultado) {
        case Resultado::Eliminada:
            QCOMPARE(norva::test::filasDelDs(db, id), 0);
            QVERIFY(!leida.Cargo(id));
            break;
        case Resultado::Conservada:
            QCOMPARE(norva::test::filasDelDs(db, id), filas);
            QVERIFY(leida.Cargo(id));
            QCOMPARE(leida.estado, estado);
            // The record type is still "A", so the DS was not marked either.
            QCOMPARE(leida.TpoRgC, QStringLiteral("A"));
            break;
        case Resultado::DeBaja:
            QCOMPARE(norva::test::filasDelDs(db, id), filas);
            QVERIFY(leida.Cargo(id));
            // A numbered DS stays in the database: its state goes from 3 to 0, it keeps the number
            // 555, and "B" is set on the header and on each of its lines and containers.
            QCOMPARE(leida.estado, 0);
            QCOMPARE(leida.ds, ds);
            QCOMPARE(leida.TpoRgC, QStringLiteral("B"));
            for (int i = 0; i < leida.lineas.Count(); ++i)
                QCOMPARE(leida.lineas.GetItem(i)->TipoReg, QStringLiteral("B"));
            for (int i = 0; i < leida.contenedores.Count(); ++i)
                QCOMPARE(leida.contenedores.GetItem(i)->tipo_reg, QStringLiteral("B"));
            break;
        }
    }

    // Another workstation stopped in the middle of a save of the DS holds its
    // row: "Eliminar" ends within LOCKTIMEOUT with the program's words (no SQL,
    // no system-error window), and the DS keeps every row as it was.
    void eliminarDsTomadaPorOtroPuesto_data()
    {
        QTest::addColumn<int>("ds");
        QTest::newRow("unnumbered: deleted") << 0;
        QTest::newRow("numbered: marked B") << 555;
    }

    void eliminarDsTomadaPorOtroPuesto()
    {
        QFETCH(int, ds);
        // The engine changes only the time limit used below; the message and the stored rows have
        // to be the same on both.
        const bool postgres = TestEnvironment::instance().engine() == norva::test::Engine::Postgresql;
        norva::common::DBConn &db = m_base->conn();
        // Kept for the whole test, since the time limit checked below counts on a short wait for
        // the lock.
        const norva::test::EsperaCorta espera(db);
        const QString numero = QStringLiteral("TOMADA-%1").arg(ds);
        const int id = guardoDs(numero, ds, ds > 0 ? 3 : 0);
        const int filas = norva::test::filasDelDs(db, id);
        const QString cabezalGuardado = QStringLiteral("select estado, tporgc from ds000001 where id=%1").arg(id);
        // The state and record type before the attempt. The row count alone would not notice a DS
        // that was marked "B", because marking removes no rows.
        const QStringList antes = norva::test::rows(db, cabezalGuardado);
        cabezal().Inicializar();

        TPrincipal principal(m_base->objetos());
        // A second connection to the same data source plays the other workstation. A lock held by
        // db itself would not stand in the way of the command, which uses that same connection.
        auto otro = TestEnvironment::instance().connect(db.Alias);
        {
            // The update changes no value, but inside an open transaction it holds the lock for as
            // long as the block lasts. The transaction ends with the block, so the stored rows are
            // read below without it.
            norva::common::Transaction detenido(*otro);
            norva::test::exec(*otro, QStringLiteral("update ds000001 set estado=estado where id=%1").arg(id));
            norva::test::ScopedRecordingPresenter recorder;
            recorder->queueConfirm(true);
            norva::test::ScopedModalScript script;
            script->then([&](QDialog &d) {
                static_cast<Tdsleer_oper &>(d).codigo = id;
                d.accept();
            });
            QElapsedTimer reloj;
            // The time covers the whole command. The browser and the question are answered by
            // queued replies, so nearly all of it is the wait for the lock.
            reloj.start();
            accion(principal, QStringLiteral("Eliminar3"))->trigger();
            // LOCKTIMEOUT is 1 s; SQLite's driver waits out the Timeout of its data source twice.
            QVERIFY2(reloj.elapsed() < (postgres ? 4000 : 15000), qPrintable(QString::number(reloj.elapsed())));
            QCOMPARE(recorder->texts(PresenterCall::Kind::Error),
                     QStringList{QStringLiteral("Otro puesto tiene tomada la DS %1: no se guardo nada. Intente de "
                                                "nuevo cuando termine.")
                                     .arg(numero)});
            QCOMPARE(recorder->texts(PresenterCall::Kind::SystemError), QStringList());
        }
        QCOMPARE(norva::test::filasDelDs(db, id), filas);
        QCOMPARE(norva::test::rows(db, cabezalGuardado), antes);
    }

    // A database failure inside a command shows the system-error window and
    // leaves the DS as it was stored.
    void failedCommandShowsTheError()
    {
        // A database of its own, because the test drops a table.
        Base base(QStringLiteral("FALLA"));
        norva::model::ds_cabezal c(*base.conn);
        norva::test::llenarDs(c, QStringLiteral("FALLA-1"));
        c.Salvo();
        // Dropped after the save, so the DS is stored normally and it is the deletion that runs
        // into the missing table.
        norva::test::exec(*base.conn, QStringLiteral("drop table ds000012"));
        TPrincipal principal(*base.objetos);
        norva::test::ScopedRecordingPresenter recorder;
        recorder->queueConfirm(true);
        norva::test::ScopedModalScript script;
        script->then([&](QDialog &d) {
            static_cast<Tdsleer_oper &>(d).codigo = c.Id;
            d.accept();
        });
        accion(principal, QStringLiteral("Eliminar3"))->trigger();
        QVERIFY(!recorder->calls().isEmpty());
        // The last call is taken because the confirmation question is recorded before the failure.
        const PresenterCall &error = recorder->calls().last();
        QCOMPARE(error.kind, PresenterCall::Kind::SystemError);
        QCOMPARE(error.form, QStringLiteral("Principal"));
        QCOMPARE(error.description, QStringLiteral("Eliminar DS"));
        QVERIFY(!error.errorText.isEmpty());
        // The header row and all the lines must still be there. Anything the deletion had removed
        // before it failed has to have been rolled back.
        QCOMPARE(norva::test::integerOf(*base.conn, QStringLiteral("select count(*) from ds000001 where id=%1").arg(c.Id)), 1);
        QCOMPARE(norva::test::integerOf(*base.conn, QStringLiteral("select count(*) from ds000002 where id=%1").arg(c.Id)),
                 c.lineas.Count());
    }

    void sqlLock_data()
    {
        QTest::addColumn<QString>("usuarioBase");
        QTest::addColumn<QString>("passwordBase");
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("tecla");
        QTest::addColumn<bool>("abre");
        const QString u = QStringLiteral("admin");
        const QString p = QStringLiteral("Cl4ve-Secreta-77");
        const int enter = Qt::Key_Return;
        QTest::newRow("right user and password") << u << p << u << p << enter << true;
        QTest::newRow("wrong user") << u << p << QStringLiteral("otro") << p << enter << false;
        // The user name is compared with regard to case, so the same letters in capitals do not
        // open the lock.
        QTest::newRow("user in other case") << u << p << QStringLiteral("ADMIN") << p << enter << false;
        QTest::newRow("wrong password") << u << p << u << QStringLiteral("Cl4ve-Secreta-78") << enter << false;
        QTest::newRow("password cut short") << u << p << u << QStringLiteral("Cl4ve") << enter << false;
        // In this row and the next, the typed values equal the configured ones and one of them is
        // empty. The lock must stay shut all the same: an account with a missing part opens
        // nothing.
        QTest::newRow("no user configured") << QString() << p << QString() << p << enter << false;
        QTest::newRow("no password configured") << u << QString() << u << QString() << enter << false;
        // Both fields are right in this row; Escape alone keeps the lock shut.
        QTest::newRow("cancelled") << u << p << u << p << int(Qt::Key_Escape) << false;
    }

    // The lock opens on the database account only, says nothing when it stays
    // shut and keeps the typed password nowhere.
    void sqlLock()
    {
        QFETCH(QString, usuarioBase);
        QFETCH(QString, passwordBase);
        QFETCH(QString, usuario);
        QFETCH(QString, password);
        QFETCH(int, tecla);
        QFETCH(bool, abre);
        configuroCuenta(usuarioBase, passwordBase);
        // The SQL tool is there: past the lock, its command asks first.
        QVERIFY(escriboArchivo(QStringLiteral("sql.exe"), "herramienta"));
        // Emptied so that the search for the password further down covers just the statements of
        // this row.
        norva::common::clearSqlLog();
        TPrincipal principal(m_base->objetos());
        norva::test::ScopedRecordingPresenter recorder;
        norva::test::ScopedModalScript script;
        script->then([&](QDialog &d) {
            auto *txtUsuario = d.findChild<QLineEdit *>(QStringLiteral("txtUsuario"));
            auto *txtPasword = d.findChild<QLineEdit *>(QStringLiteral("txtPasword"));
            QTest::keyClicks(txtUsuario, usuario);
            QTest::keyClicks(txtPasword, password);
            // The key is sent to the password field, so Enter has to reach the default button and
            // Escape has to reach the dialog.
            QTest::keyClick(txtPasword, Qt::Key(tecla));
        });
        accion(principal, QStringLiteral("SQL1"))->trigger();

        QCOMPARE(script->shown(), QStringList{QStringLiteral("TformValidarUsuario")});
        QCOMPARE(recorder->texts(PresenterCall::Kind::Confirm), abre ? QStringList{kPreguntaSql} : QStringList());
        if (!abre)
            QVERIFY(recorder->calls().isEmpty());
        // Every text contains the empty string, so the row with no password would fail these
        // checks without meaning anything.
        if (!password.isEmpty()) {
            QVERIFY(!norva::common::sqlLog().join(QLatin1Char('\n')).contains(password));
            QVERIFY(!registro().contains(password));
        }
    }

    void remoteCommand_data()
    {
        QTest::addColumn<QString>("firma"); // good, other key, none
        QTest::addColumn<bool>("clave");
        QTest::addColumn<QString>("error");

        QTest::newRow("good signature") << "good" << true << QString();
        QTest::newRow("signed with another key") << "other" << true
                                                 << "No se inicia 1.exe: la firma de 1.zip no es valida";
        QTest::newRow("unsigned") << "none" << true << "No se inicia 1.exe: no tiene firma (1.zip.sig)";
        // The signature is good in this row, so the refusal comes from the missing key alone.
        // Without a key the program is not started.
        QTest::newRow("no key configured") << "good" << false
                                           << "No se inicia 1.exe: no hay clave publica configurada para verificar "
                                              "su firma (CLAVEPUBLICA en CONEXION)";
    }

    // "Remoto" downloads the archive and its signature, checks it with OpenSSL
    // against the configured key and starts the program with no arguments.
    void remoteCommand()
    {
        QFETCH(QString, firma);
        QFETCH(bool, clave);
        QFETCH(QString, error);
        // Holds libcurl's global set-up for the whole test, because the downloads below depend on
        // it.
        const norva::common::CurlGlobal curl;
        norva::test::TestPki pki;
        norva::test::CertSpec spec;
        spec.subject = {{"CN", "Firma de programas"}};
        spec.newKey = true;
        const norva::test::TestCertificate firmante = pki.issue(spec);
        // The same subject as firmante but a key of its own, so only the key, and not the name in
        // the certificate, tells the two signatures apart.
        const norva::test::TestCertificate otro = pki.issue(spec);
        norva::test::CertSpec servidor;
        servidor.subject = {{"CN", "127.0.0.1"}};
        servidor.ipAddresses = {"127.0.0.1"};
        const norva::test::TestCertificate tls = pki.issue(servidor);
        QTemporaryDir fuera;
        const QString archivoClave = fuera.filePath(QStringLiteral("soporte.pem"));
        QVERIFY(norva::test::TestPki::writeFile(archivoClave, norva::test::publicKeyPem(firmante.key)));
        QVERIFY(norva::test::TestPki::writeFile(fuera.filePath("server.pem"), tls.pem()));
        QVERIFY(norva::test::TestPki::writeFile(fuera.filePath("server.key"), tls.key.pem()));
        QVERIFY(norva::test::TestPki::writeFile(fuera.filePath("ca.pem"), pki.authority().pem()));
        norva::common::setTrustedRootsFile(fuera.filePath("ca.pem"));

        const QByteArray programa = "programa de soporte remoto";
        // The archive has a single entry, 1.exe, whose mode 0100755 means a regular file that its
        // owner may write and everyone may read and run.
        const QByteArray zip = norva::test::makeZip({{"1.exe", programa, 0100755}});
        // The signature covers the name of the archive, a line break and then its bytes, so one
        // made for a different file name would not fit. The unsigned row leaves sig empty.
        const QByteArray sig = firma == QLatin1String("none")
                                   ? QByteArray()
                                   : norva::test::signDetached(firma == QLatin1String("good") ? firmante.key : otro.key,
                                                               "1.zip\n" + zip);
        norva::test::FakeHttpServer server(fuera.filePath("server.pem"), fuera.filePath("server.key"));
        server.setHandler([&](const norva::test::RecordedRequest &request) -> norva::test::ScriptedAnswer {
            // An empty signature is answered with 404, which is how the unsigned row looks to the
            // client. Any other path gets the archive.
            if (request.path == QLatin1String("/web/remotos/1.zip.sig"))
                return {sig.isEmpty() ? 404 : 200, sig, QStringLiteral("application/octet-stream"), 0};
            return {200, zip, QStringLiteral("application/zip"), 0};
        });
        QFile ini(QStringLiteral("NORVA.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(QStringLiteral("[CONEXION]\nSERVIDOR=%1\n").arg(server.baseUrl()).toUtf8());
        if (clave)
            ini.write(QStringLiteral("CLAVEPUBLICA=%1\n").arg(archivoClave).toUtf8());
        // Closed before the command runs, so that the settings are on disk when the program reads
        // them.
        ini.close();
        for (const char *valor : {"SERVIDOR", "CLAVEPUBLICA"})
            norva::common::WriteIniSetting(QString(), QStringLiteral("CONEXION"), QString::fromLatin1(valor), QString());

        auto starter = std::make_shared<StarterQueAnota>();
        const auto anterior = norva::common::setProgramStarter(starter);
        norva::test::ScopedRecordingPresenter recorder;
        TPrincipal principal(m_base->objetos());
        accion(principal, QStringLiteral("Remoto1"))->trigger();
        // The starter and the trusted roots are settings of the whole process. They are reset
        // before the first comparison, which would return from the test if it failed.
        norva::common::setProgramStarter(anterior);
        norva::common::setTrustedRootsFile(QString());

        // Two requests in every row, the archive and its signature, even when no key is
        // configured: the downloads come before the refusal.
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(recorder->texts(PresenterCall::Kind::Error), error.isEmpty() ? QStringList() : QStringList{error});
        // A private copy of the signed program.
        const QString copia = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                              + QStringLiteral("/norva/soporte/1.exe");
        // The program started is the copy in the data folder and not the one in the working
        // folder. Nothing follows the bar, so it got no arguments.
        QCOMPARE(starter->iniciados, error.isEmpty() ? QStringList{copia + QStringLiteral("|")} : QStringList());
        // 1.exe appears in the working folder only when the signature was accepted; a refused
        // archive leaves no unpacked program there.
        QCOMPARE(QFileInfo::exists(QStringLiteral("1.exe")), error.isEmpty());
    }

    void lockDialogForm()
    {
        TformValidarUsuario candado;
        candado.show();
        QCOMPARE(candado.windowTitle(), QStringLiteral("Validación"));
        QCOMPARE(candado.size(), QSize(227, 100));
        // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
        QCOMPARE(candado.minimumSize(), candado.maximumSize());
        QVERIFY(candado.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(candado.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(candado.windowFlags() & Qt::WindowContextHelpButtonHint));
        auto *txtPasword = candado.findChild<QLineEdit *>(QStringLiteral("txtPasword"));
        QCOMPARE(txtPasword->echoMode(), QLineEdit::Password);
        auto *aceptar = candado.findChild<QPushButton *>(QStringLiteral("btnAceptar"));
        QCOMPARE(aceptar->text(), QStringLiteral("Aceptar"));
        // Being the default button is what lets Enter in the password field accept the dialog, as
        // sqlLock does.
        QVERIFY(aceptar->isDefault());
        QStringList etiquetas;
        // Each label is written as its text, an arrow and the name of its buddy, the field that
        // its shortcut and screen readers lead to. A label without a buddy would end at the arrow.
        // The list is sorted because the order of the children does not matter here.
        for (const QLabel *l : candado.findChildren<QLabel *>())
            etiquetas << l->text() + QLatin1String("->") + (l->buddy() ? l->buddy()->objectName() : QString());
        etiquetas.sort();
        QCOMPARE(etiquetas, (QStringList{"Contraseña: ->txtPasword", "Usuario: ->txtUsuario"}));
    }

    void everyControlHasAnAccessibleName()
    {
        TPrincipal principal(m_base->objetos());
        principal.show();
        QApplication::processEvents();
        // Comparing with an empty list makes a failure show which controls lack a name, where a
        // plain count would not.
        QCOMPARE(norva::test::sinNombreAccesible(&principal), QStringList());
        TformValidarUsuario candado;
        candado.show();
        QCOMPARE(norva::test::sinNombreAccesible(&candado), QStringList());
    }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so its moc code has
// to be included here, after the class.
NORVA_DB_WIDGET_TEST_MAIN(PrincipalTest)
#include "principal_test.moc"
