#pragma once

#include <common/db/db_conn.h>
#include <ui/shared_objects.h>

#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace norva::ui {
class TDS;
namespace ds {
struct CatalogosDs;
}
} // namespace norva::ui

namespace norva::test {

// A DS database made by the program's own schema code, which doubles as the
// customs database: the sample reference data plus a small seed the windows
// need (offices valid today, closed and not yet open, among them codes 1, 2
// and 14; warehouses per office). The shared objects are made on it as the
// start makes them, and the keys work the windows as the start has them do.
class UiBase
{
public:
    // nombre: the data source to create (one per test database).
    explicit UiBase(const QString &nombre);
    ~UiBase();
    UiBase(const UiBase &) = delete;
    UiBase &operator=(const UiBase &) = delete;

    common::DBConn &conn() { return *m_conn; }
    ui::ObjetosCompartidos &objetos() { return *m_objetos; }
    // The catalogs the DS window family looks up, as the main window hands them.
    const ui::ds::CatalogosDs &catalogosDs() const { return *m_catalogosDs; }
    // The DS window over the shared DS, given what the main window gives it.
    ui::TDS ventanaDs(QWidget *parent = nullptr);

private:
    std::unique_ptr<common::DBConn> m_conn;
    std::unique_ptr<ui::ObjetosCompartidos> m_objetos;
    std::unique_ptr<ui::ds::CatalogosDs> m_catalogosDs;
};

// The codes of the seed, for tests that name them.
namespace semilla {
inline constexpr int aduanaMontevideo = 1;
inline constexpr int aduanaColonia = 2;
inline constexpr int aduanaCatorce = 14;
inline constexpr int aduanaFutura = 15;   // valid from next year
inline constexpr int aduanaCerrada = 8;   // valid until 2010
inline constexpr int depositoColonia = 201;
inline constexpr int depositoCatorceA = 1401;
inline constexpr int depositoCatorceB = 1402;
} // namespace semilla

// Input controls and buttons under window that a screen reader cannot name:
// no accessible name of their own and no label or text that gives one. Each
// as its object name.
QStringList sinNombreAccesible(QWidget *window);

// Saves a picture of window as name.png in $NORVA_SCREENS_DIR when it is set.
void guardoPantalla(QWidget *window, const QString &name);

} // namespace norva::test
