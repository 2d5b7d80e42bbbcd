#pragma once

#include <common/combo_items.h>
#include <common/db/kor_query.h>

#include <QString>

namespace norva::model {

// Operation types of a DS (ds000003 of the DS database). The constructor
// creates the table when missing and adds the column and rows that later
// versions introduced; lookups query each time.
class ds_tipos_operacion
{
public:
    explicit ds_tipos_operacion(common::DBConn &db);

    // Creates and seeds ds000003; does nothing when the table exists.
    void Crear_Tablas();
    QString doy_codigo(const QString &nom) const;
    // The name of the letter as nombres() gives it; empty when none.
    QString doy_nombre(const QString &cod) const;
    // The name of each letter, as a table to join a list's rows with: a list
    // reads the names with its rows, in the same statement, as stored then.
    // Columns codigo and nombre; a letter the table holds twice gives one row,
    // its least name. Every place that names a letter names it so.
    static QString nombres();
    // True when the operation's lines need associations, also for a letter no row holds.
    bool lleva_asociacion(const QString &cod) const;
    // Names by name, of one tipo when tip is given; the only item is selected.
    void cargo_combo(common::ComboItems &combo, const QString &tip = QString()) const;
    // Names of one letter, least first (all when empty); the only item is selected.
    void cargo_combo_por_codigo(common::ComboItems &combo, const QString &codigo = QString()) const;
    static int convierto_scod(const QString &cod);
    static QString convierto_icod(const QString &cod);

    // Adds the empty-container transfer "V" with its four columns when the table
    // lacks it; for the schema upgrade, on any query of the DS database.
    static void agrego_traslado_vacios(common::TKorQuery &q);

private:
    mutable common::TKorQuery cons;
};

} // namespace norva::model
