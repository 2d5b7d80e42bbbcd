#pragma once

#include <common/combo_items.h>
#include <common/db/kor_query.h>

#include <QString>

namespace norva::model {

// The user's consignees (DUA00004 of the DS database), with one current record
// in public fields.
class consignatario
{
public:
    explicit consignatario(common::DBConn &db);

    void crear_tabla();
    // Loads the first consignee of that name; False leaves the fields as they were.
    bool cargo(const QString &nom);
    bool cargo_numero(int tipo_docum, const QString &nro_docum);
    // Inserts the fields as a new row, whatever rows exist.
    void salvo();
    // Removes every row with that document; a failing delete shows the system-error window and answers False.
    bool eliminar(const QString &nro_doc, int tipoDoc);
    void inicializo();
    // Names by name; nothing selected.
    void cargo_combo(common::ComboItems &combo) const;
    // The DS database the consignees live in, for the consignee list's search.
    common::DBConn &database() const { return cons.database(); }

    QString nombre;
    QString direccion; // never filled or stored
    QString nro_doc;
    int tipo_doc = 0;
    int TipoDocumento = 0;
    QString NumeroDocumento;

private:
    void load();

    mutable common::TKorQuery cons;
};

} // namespace norva::model
