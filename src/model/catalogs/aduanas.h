#pragma once

#include <common/combo_items.h>
#include <common/db/kor_query.h>

#include <QDate>
#include <QString>

namespace norva::model {

// Customs offices (DUA00002 of the customs database), queried each time.
class aduanas
{
public:
    explicit aduanas(common::DBConn &db);

    int doy_codigo(const QString &nom) const;
    QString doy_nombre(int cod) const;
    // Offices by name, each with its code; a valid date keeps the offices valid on that day.
    void cargo_combo(common::ComboItems &combo, const QDate &fecha = QDate()) const;
    bool cargo_nombre(const QString &nom);
    bool cargo_codigo(int cod);
    bool inicializo();
    // Names of the offices with amparo, without codes.
    void cargo_combo_derivado(common::ComboItems &combo, const QDate &fecha = QDate()) const;

    // The current record.
    int codigo = 0;
    QString nombre;

private:
    mutable common::TKorQuery cons;
};

} // namespace norva::model
