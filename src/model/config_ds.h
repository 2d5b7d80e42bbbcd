#pragma once

#include <common/db/kor_query.h>

#include <QString>

namespace norva::model {

// The single configuration row of the DS database (table configds): sender
// identity, place id, the manifest-date option and the two message counters.
class config_ds
{
public:
    explicit config_ds(common::DBConn &db);

    QString ruc;
    QString nombre;
    QString idlugar;
    bool no_sugiere_fecha_manif = false;

    // Reads the row; with no row nothing changes.
    void cargo();
    // Stores the row. ruc, nombre and idlugar are cut first to what their
    // columns hold; nombre to the declarant column of the DSs it fills.
    void salvo();

    // Each draw returns the stored value and leaves it one higher. The draw is
    // one transaction that writes first, so two connections never get the same number.
    int proximo_envio();
    int proximo_mensaje();

    // The caption of the carrier field; "Transportista" when none is set.
    QString caption_transportista();
    // The caption of the consignee field; "Consignatario" when none is set.
    QString caption_consignatario();

    // The state code for a state name of the DS browser's filter.
    static int doy_estado(const QString &nombre);

private:
    void agrego_columna_fchmanif();
    int proximo(const QString &columna);
    // The trimmed caption column; the default when it is empty or cannot be read.
    QString caption(const QString &columna, const QString &porDefecto);

    common::TKorQuery Cons;
};

} // namespace norva::model
