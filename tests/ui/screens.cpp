// Draws the main windows over a sample DS and saves them as PNG files in
// $NORVA_SCREENS_DIR, for review by eye. Takes the engine as its first
// argument like the tests; fails when a picture could not be saved.
#include "model/ds_fixture.h"
#include "support/recording_presenter.h"
#include "support/test_database.h"
#include "support/ui_fixture.h"

#include <model/catalogs/consignatario.h>
#include <model/catalogs/empresa_transportista.h>
#include <model/config_ds.h>
#include <model/ds_cabezal.h>
#include <ui/browse/ds_formleer.h>
#include <ui/ds/ds_ppal.h>
#include <ui/master/validar_usuario.h>
#include <ui/principal.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using namespace norva;

namespace {

// Shows the window, lets it lay out, then saves its picture.
bool retrato(QWidget &ventana, const QString &nombre)
{
    ventana.show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    test::guardoPantalla(&ventana, nombre);
    ventana.hide();
    const QString archivo = QDir(qEnvironmentVariable("NORVA_SCREENS_DIR")).filePath(nombre + QStringLiteral(".png"));
    if (!QFileInfo(archivo).isFile()) {
        std::fprintf(stderr, "screens: %s was not written\n", qPrintable(archivo));
        return false;
    }
    return true;
}

// A stored DS of type D at a seeded office, numbered when ds is above 0.
int guardo(model::ds_cabezal &c, const QString &numero, int ds)
{
    test::llenarDs(c, numero);
    c.CodAdu = test::semilla::aduanaMontevideo;
    // Entered lately, so the browser lists it as it opens.
    c.fechaIngresado = QDate::currentDate().addDays(-(ds % 7));
    c.ds = ds;
    c.estado = ds > 0 ? 3 : 0;
    if (ds > 0)
        c.numerado = QDate(2024, 3, 20);
    c.Salvo();
    return c.Id;
}

int pantallas()
{
    if (qEnvironmentVariable("NORVA_SCREENS_DIR").isEmpty()) {
        std::fprintf(stderr, "screens: NORVA_SCREENS_DIR is not set\n");
        return 1;
    }
    // Messages of the windows (such as a missing place id) never block the run.
    test::ScopedRecordingPresenter recorder;
    test::UiBase base(QStringLiteral("PANTALLAS"));
    ui::ObjetosCompartidos &objetos = base.objetos();
    model::ds_cabezal &cabezal = *objetos.ds_cabezal;

    // The names the sample DSs use, so the windows' lists select them.
    model::ds_cabezal otra(base.conn());
    test::llenarDs(otra, QString());
    objetos.config_ds->cargo();
    objetos.config_ds->nombre = otra.NombreDcl;
    objetos.config_ds->salvo();
    objetos.consignatario->inicializo();
    objetos.consignatario->nombre = otra.Cliente;
    objetos.consignatario->nro_doc = QStringLiteral("210000000012");
    objetos.consignatario->salvo();
    objetos.empresa_transportista->nombre = otra.Transportista;
    objetos.empresa_transportista->ruc = QStringLiteral("211111110019");
    objetos.empresa_transportista->salvo();

    for (int i = 1; i <= 6; ++i)
        guardo(otra, QStringLiteral("MVD-2024-%1").arg(i, 4, 10, QLatin1Char('0')), i % 2 ? 0 : 1000 + i);
    const int numerada = guardo(otra, QStringLiteral("MVD-2024-0100"), 4321);

    bool ok = true;
    ui::TPrincipal principal(objetos);
    ok &= retrato(principal, QStringLiteral("principal"));
    {
        ui::TformValidarUsuario candado(&principal);
        ok &= retrato(candado, QStringLiteral("validar_usuario"));
    }

    cabezal.Inicializar();
    cabezal.TpoTmt = QStringLiteral("D");
    {
        ui::TDS ventana = base.ventanaDs(&principal);
        ventana.cargo_form(false);
        ok &= retrato(ventana, QStringLiteral("ds_nueva"));
    }

    if (!cabezal.Cargo(numerada)) {
        std::fprintf(stderr, "screens: the numbered DS cannot be loaded\n");
        return 1;
    }
    {
        ui::TDS ventana = base.ventanaDs(&principal);
        ventana.cargo_form(false);
        ok &= retrato(ventana, QStringLiteral("ds_numerada"));
    }

    {
        ui::Tdsleer_oper browser(*objetos.ds_cabezal, *objetos.ds_tipos_operacion, &principal);
        browser.cargo_form(QString());
        ok &= retrato(browser, QStringLiteral("browser"));
    }
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    // The test environment works in a folder of its own: a relative folder
    // means the caller's.
    const QString carpeta = qEnvironmentVariable("NORVA_SCREENS_DIR");
    if (!carpeta.isEmpty())
        qputenv("NORVA_SCREENS_DIR", QFile::encodeName(QFileInfo(carpeta).absoluteFilePath()));
    test::TestEnvironment env(argc, argv, true);
    QApplication app(argc, argv);
    env.open();
    if (!env.ok()) {
        std::fprintf(stderr, "FAIL: %s\n", qPrintable(env.failure()));
        return 1;
    }
    const int rc = pantallas();
    env.close();
    return rc;
}
