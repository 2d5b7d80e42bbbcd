#pragma once

#include "linea_checks.h"

#include <common/celdas.h>

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace norva::model {
class ds_cabezal;
class ds_lineas;
} // namespace norva::model

// What the commands of the DS window's lists decide, free of widgets: the
// rows read from a pasted block, the removal of a line, the marks and the
// cells of the spreadsheet export.
namespace norva::ui::ds {

// One pasted text row, its fields as read.
struct FilaPegada
{
    QString descripcion;
    QString marcas;
    double bultos = 0;
    QString tipoBulto;
    double peso = 0;
    QString consignatario;
    QString embarque;
    QString destino;
    QString ncm;
    double valor = 0;
    QString moneda;

    friend bool operator==(const FilaPegada &, const FilaPegada &) = default;
};

// A pasted number: "." is the decimal mark whatever the locale; an empty
// field is 0; a text that is not a number as a whole reads as nothing.
std::optional<double> numeroPegado(const QString &texto);

// One text row: TAB-separated fields ("|" separates too, a field in double
// quotes keeps its separators). Nothing when the third field is not a number
// above 0 (a heading row) or a weight or value is not a number.
std::optional<FilaPegada> leoFilaPegada(const QString &texto);

// Every readable row of a pasted block, in order.
QList<FilaPegada> leoFilasPegadas(const QString &bloque);

// The catalog answers a paste asks.
struct CatalogosPegado
{
    std::function<std::optional<ConsignatarioHallado>(const QString &nombre)> consignatario;
    std::function<QString(const QString &texto)> codigoLugar;
    std::function<int(const QString &nombre)> codigoMoneda;
};

// Appends one line per row: mark "A", state 0, no associations, texts cut
// to their columns; a consignee the catalog knows brings its document.
void agregoFilasPegadas(model::ds_lineas &lineas, const QList<FilaPegada> &filas,
                          const CatalogosPegado &catalogos);

// Removes line indice: its containers leave the DS (and every other line);
// on a numbered DS a line customs knows (mark other than "A") is marked "B"
// and kept, so the later lines keep their numbers.
void eliminoLinea(model::ds_cabezal &ds, int indice);

// "Eliminar DS" on the DS just loaded: refused while it waits for an answer
// (state 5); after confirma agrees, a DS customs never numbered is deleted and
// a numbered one is marked "B" for cancellation, to go out with the next send.
// The refusal names no control.
std::optional<Rechazo> eliminoDs(model::ds_cabezal &ds, const std::function<bool(const QString &)> &confirma);

// Sets the mark of each line of indices.
void marcoLineas(model::ds_lineas &lineas, const QList<int> &indices, const QString &letra);

// The export of the lines: sheet "Lineas MS", the headings in row 0 and one
// row per line of orden (line indices in list order).
common::TCeldas celdasLineas(const model::ds_lineas &lineas, const QList<int> &orden,
                              const std::function<QString(int codigo)> &nombreMoneda);

} // namespace norva::ui::ds
