/*
 * Builds the state a window test starts from: a database connection, seeded reference data, the
 * shared objects and the catalogues made from them. The order counts, since the shared objects
 * need the connection and the catalogues need the shared objects; the destructor releases them the
 * other way round. Two free helpers work on a finished window: one lists controls that have no
 * accessible name, the other saves a picture.
 */
#include "ui_fixture.h"

#include "support/test_database.h"

#include <common/settings.h>
#include <model/catalogs/reference_data.h>
#include <ui/ds/catalogos_ds.h>
#include <ui/ds/ds_ppal.h>
#include <ui/enter_en_botones.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QWidget>

#include <stdexcept>

namespace norva::test {

namespace {

// Appends, so the rows already in the file stay ahead of the new ones. A line end follows each row
// but none comes before the first, so the file must already end in one or two rows would join.
void agrego(const QString &dir, const QString &archivo, const QStringList &filas)
{
    QFile f(QDir(dir).filePath(archivo));
    if (!f.open(QIODevice::Append | QIODevice::Text))
        throw std::runtime_error("cannot extend the seed file " + archivo.toStdString());
    for (const QString &fila : filas)
        f.write((fila + QLatin1Char('\n')).toUtf8());
}

// The sample reference data with the seed rows added, in a folder of its own.
void cargoSemilla(common::DBConn &conn)
{
    // The folder is deleted when dir goes out of scope, so it has to last until the load below
    // returns.
    QTemporaryDir dir;
    const QDir origen(model::referenceDataDir());
    for (const QString &archivo : origen.entryList({QStringLiteral("*.csv")}, QDir::Files)) {
        if (!QFile::copy(origen.filePath(archivo), QDir(dir.path()).filePath(archivo)))
            throw std::runtime_error("cannot copy the reference data");
    }
    const QString proximoAno = QString::number(QDate::currentDate().year() + 1);
    agrego(dir.path(), QStringLiteral("sample_customs_offices.csv"),
           {QStringLiteral("14,RIO BRANCO,20000101,99991231,0"),
            QStringLiteral("15,PUERTO NUEVO,%10101,99991231,0").arg(proximoAno)});
    agrego(dir.path(), QStringLiteral("sample_warehouses.csv"),
           {QStringLiteral("201,DEPOSITO COLONIA,2,0,0,0"),
            QStringLiteral("1401,DEPOSITO RIO BRANCO NORTE,14,0,0,0"),
            QStringLiteral("1402,DEPOSITO RIO BRANCO SUR,14,0,0,0")});
    model::loadReferenceData(conn, dir.path());
}

} // namespace

UiBase::UiBase(const QString &nombre)
    : m_conn(TestEnvironment::instance().connect(TestEnvironment::instance().createDataSource(nombre)))
{
    // The program's own tables are made only under its name.
    common::setProgramName(QStringLiteral("NORVA"));
    // The keys work the windows as in the program.
    ui::instaloEnterEnBotones();
    cargoSemilla(*m_conn);
    // Both arguments are the same connection, so work done through either one reaches the same
    // test database.
    m_objetos = ui::crear_objetos(*m_conn, *m_conn);
    ui::creo_esquema_ds(*m_objetos, *m_conn);
    m_catalogosDs = std::make_unique<ui::ds::CatalogosDs>(ui::catalogos_ds(*m_objetos));
}

UiBase::~UiBase()
{
    m_catalogosDs.reset();
    m_objetos.reset(); // before the connection they use
}

ui::TDS UiBase::ventanaDs(QWidget *parent)
{
    // The window is returned as a temporary, so it is built right in the caller's object with no
    // copy or move.
    ui::ObjetosCompartidos &o = *m_objetos;
    return ui::TDS(*o.ds_cabezal, *m_catalogosDs, *o.consignatario, *o.lugares, *o.ds_declarantes, *o.config_ds,
                   parent);
}

// Searches at every depth but leaves out the window itself, since findChildren gives only
// descendants.
QStringList sinNombreAccesible(QWidget *window)
{
    QStringList faltan;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        const QString nombre = w->objectName();
        // Qt's own parts of a control (a combo's edit, a spin box's edit) are named by it.
        if (nombre.isEmpty() || nombre.startsWith(QLatin1String("qt_")))
            continue;
        // The casts also match derived classes, so a QPushButton or QCheckBox counts as a
        // QAbstractButton; labels and plain containers match none.
        const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w)
                             || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)
                             || qobject_cast<QAbstractItemView *>(w) || qobject_cast<QTextEdit *>(w)
                             || qobject_cast<QPlainTextEdit *>(w);
        if (!control)
            continue;
        // A control with no accessible interface is listed too, as is one whose name is only
        // spaces.
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        if (!iface || iface->text(QAccessible::Name).trimmed().isEmpty())
            faltan.append(nombre);
    }
    return faltan;
}

void guardoPantalla(QWidget *window, const QString &name)
{
    // With the variable unset or empty, a run writes no pictures.
    const QString dir = qEnvironmentVariable("NORVA_SCREENS_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    window->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

} // namespace norva::test
