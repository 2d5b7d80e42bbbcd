#pragma once

#include "catalog_support.h"

#include <common/combo_items.h>
#include <common/db/kor_query.h>

#include <QString>

namespace norva::model {

// Customs document kinds (DUA00038 of the customs database), queried each
// time. The constructor creates the table when the database lacks it.
class certif_dna
{
public:
    explicit certif_dna(common::DBConn &db);

    QString doy_nombre(const QString &cod) const;
    QString doy_codigo(const QString &nom) const;
    // Names into combo and, when given, the codes into combo_cod in step: kinds of
    // tipo tip and 0 (and 10 for tip 1); an accion other than "I" asks for correccion 1.
    void cargo_combo(common::ComboItems &combo, common::ComboItems *combo_cod, int tip, const QString &accion) const;
    void cargo_combo_Origen(common::ComboItems &combo, common::ComboItems *combo_cod) const;
    void cargo_combo_sin_tipo(common::ComboItems &combo, int tip) const;
    int doy_tipo(const QString &cod) const;
    bool cargo(const QString &cod);
    bool envio_de_correccion(const QString &cod) const;
    bool imagen_obligatoria(const QString &cod) const;
    bool puede_ir_imagen(const QString &cod) const;
    bool es_doc_valor(const QString &codigo) const;
    bool es_doc_flete(const QString &codigo) const;
    bool es_doc_seguro(const QString &codigo) const;
    bool es_doc_gastos(const QString &codigo) const;
    bool es_doc_origen(const QString &codigo) const;
    // Empties the list of the kind's variables; kinds carry none, so it stays
    // empty. True: the list was emptied.
    bool cargo_variables(const QString &cod, ListRows &lista) const;

    // The current record, filled by cargo.
    QString codigo;
    QString nombre;
    int cer_tipo = 0;
    int cer_forma = 0;
    int tipo = 0;

private:
    // The first row's column for the code; empty when no row (or no table).
    std::optional<QString> byCode(const QString &column, const QString &cod) const;
    QString valor(const QString &cod) const;
    void fillPair(common::ComboItems &combo, common::ComboItems *combo_cod, const QStringList &lines, int tip) const;

    mutable common::TKorQuery cons;
    bool m_sinTabla = false; // missing and not creatable: every lookup misses
};

} // namespace norva::model
