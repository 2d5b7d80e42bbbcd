#pragma once

#include "combo_items.h"

#include <common/db/kor_query.h>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace norva::common {

// One entry of a copy's alias map: a logical field name and the field it reads.
struct TCampo
{
    QString Nombre;    // logical name, upper-case
    QString FieldName; // the field in the copy
    int Largo = 0;     // the source field's size; the driver layer does not report it, so 0
};

class TCampos
{
public:
    TCampo &add();
    const TCampo &get_item(int i) const { return m_items.at(i); }
    TCampo &get_item(int i) { return m_items[i]; }
    int count() const { return int(m_items.size()); }
    // The FieldName of the last entry whose Nombre is the upper-cased argument; empty when none.
    QString Doy_Nombre(const QString &fieldName) const;

private:
    QList<TCampo> m_items;
};

class TKorDataSet;

// An in-memory copy of a whole reference table, with hash indexes over its
// columns so that code and name lookups do not walk the rows.
class TKorClientDataset
{
public:
    TCampos campos;

    // The source select ran; an inactive copy is empty and every lookup answers 0 or empty.
    bool Active() const { return m_activa; }
    int RecordCount() const { return int(m_rows.size()); }
    const QString &TableName() const { return m_tableName; }
    const QString &Query() const { return m_query; }
    // The copy's own field names, upper-case, in source order.
    const QStringList &FieldNames() const { return m_fields; }

    // The field the alias map names for the logical name, at a row; none when the map has no such name.
    std::optional<TField> FieldByName(int row, const QString &fieldName) const;
    // Makes lookups by the new logical name reach the old field. False on an inactive copy
    // or when no entry has the old name.
    bool Cambio_Nombre_Campo(const QString &campoAnterior, const QString &campoActual);

    // The column the alias map names for a logical name.
    std::optional<int> column(const QString &fieldName) const;
    const std::optional<QString> &cell(int row, int column) const { return m_rows[size_t(row)][size_t(column)]; }
    QString text(int row, int column) const { return cell(row, column).value_or(QString()); }
    qint64 integer(int row, int column) const;

    // Rows, in copy order, whose column holds the text (exactly) or the integer.
    const QList<int> &rowsWithText(int column, const QString &value) const;
    const QList<int> &rowsWithInteger(int column, qint64 value) const;
    // Rows whose name, cut to the text after its first "-" and trimmed, equals the key.
    const QList<int> &rowsWithCutName(int column, const QString &key) const;

private:
    friend class TKorDataSet;

    void copyRows() const;
    // Copies the rows again when the change stamps say the table changed.
    void refreshIfChanged() const;
    void dropIndexes() const;

    bool m_activa = false;
    bool m_usarCodigo = false;
    int m_largoCodigo = 0;
    QString m_tableName;
    QString m_query;
    TKorQuery *m_consData = nullptr; // not owned
    QString m_codigoField;
    TFieldType m_codigoType = TFieldType::ftInteger;

    QStringList m_fields;
    // The rows follow the table: a lookup may copy them again, as it may
    // build an index.
    mutable std::vector<std::vector<std::optional<QString>>> m_rows;

    mutable QHash<int, QHash<QString, QList<int>>> m_textIndex;
    mutable QHash<int, QHash<qint64, QList<int>>> m_intIndex;
    mutable QHash<int, QHash<QString, QList<int>>> m_cutIndex;
};

// Makes cached copies and answers lookups and combo fillers from them. One
// shared object serves every catalog (KorDataSet()).
class TKorDataSet
{
public:
    // The code field of the next copies; reads "codigo" when empty.
    QString CodigoField() const;
    void setCodigoField(const QString &field) { m_codigoField = field; }

    // Copies "select * from Tabla [where ...] [order by ...]" through Cons. A failing
    // select gives an inactive, empty copy. codigoType tells whether the code field
    // holds text or integers (the fillers attach the code in that form).
    std::unique_ptr<TKorClientDataset> CreateDataSet(const QString &tabla, TKorQuery &cons,
                                                     const QString &orden = QString(), bool cod = false,
                                                     int largo = 0, const QString &where = QString(),
                                                     const QString &codigoField = QString(),
                                                     TFieldType codigoType = TFieldType::ftInteger);
    // Refreshes the copy when the change stamps say its table changed.
    void ValidData(TKorClientDataset &data);

    int doy_codigo(const QString &nombre, const TKorClientDataset &data) const;
    QString doy_codigo_String(const QString &nombre, const TKorClientDataset &data) const;
    QString doy_nombre(int codigo, const TKorClientDataset &data) const;
    QString doy_nombre(const QString &codigo, const TKorClientDataset &data) const;

    void cargo_combo_nombre(ComboItems &combo, const TKorClientDataset &data) const;
    void cargo_combo_codigo(ComboItems &combo, const TKorClientDataset &data) const;

    bool Cambio_Nombre_Campo(const QString &campoAnterior, const QString &campoActual,
                             TKorClientDataset &data) const;

    // The first matching row whose result is not 0 (not empty) gives the answer.
    int Doy_Valor_Int(const QString &campoBusqueda, const QString &campoResultante, int valorBusqueda,
                      const TKorClientDataset &data) const;
    int Doy_Valor_Int(const QString &campoBusqueda, const QString &campoResultante,
                      const QString &valorBusqueda, const TKorClientDataset &data) const;
    QString Doy_Valor_Str(const QString &campoBusqueda, const QString &campoResultante, int valorBusqueda,
                          const TKorClientDataset &data) const;
    QString Doy_Valor_Str(const QString &campoBusqueda, const QString &campoResultante,
                          const QString &valorBusqueda, const TKorClientDataset &data) const;

private:
    std::optional<int> rowOfName(const QString &nombre, const TKorClientDataset &data) const;

    QString m_codigoField;
};

// The shared object, made on first use and kept for the whole run.
TKorDataSet &KorDataSet();

} // namespace norva::common
