/*
 * Builds the rows of the DS window's three lists from the model collections. Each function walks
 * its collection by index and returns new rows, leaving the model untouched. The container rows
 * alone leave entries out, and kind and size names come from the catalogs passed in.
 */
#include "ds_filas.h"

#include <common/number_format.h>
#include <model/catalogs/certif_dna.h>
#include <model/catalogs/tipo_contenedor.h>
#include <model/ds_contenedores.h>
#include <model/ds_documentos.h>
#include <model/ds_lineas.h>

#include <QSet>

namespace norva::ui::ds {

namespace {

// Quantities line up in their right-aligned columns.
QString cantidad(double valor)
{
    // Blanks are added on the left up to 15 characters; a longer text is kept whole, not cut.
    return common::formatAmount(valor, 3).rightJustified(15);
}

} // namespace

QList<common::ListRow> filasLineas(const model::ds_lineas &lineas)
{
    QList<common::ListRow> filas;
    for (int i = 0; i < lineas.Count(); ++i) {
        const model::ds_linea &l = *lineas.GetItem(i);
        filas.append({QString::number(i + 1),
                      {l.Descripcion, l.Marcas, cantidad(l.CntBul), l.TpoBul, cantidad(l.PesBru), l.NbCons},
                      0});
    }
    return filas;
}

QList<common::ListRow> filasContenedores(const model::ds_contenedores &contenedores,
                                          const model::TTipo_contenedor &tipos)
{
    QList<common::ListRow> filas;
    QSet<QString> listados;
    for (int i = 0; i < contenedores.Count(); ++i) {
        const model::ds_contenedor &c = *contenedores.GetItem(i);
        // The first container with a number gives the row; the size and seals of a later one with
        // that number are not shown.
        if (listados.contains(c.Numero))
            continue;
        listados.insert(c.Numero);
        // A container may hold fewer than two seals; the missing one reads as an empty cell.
        const auto precinto = [&c](int n) {
            return n < c.precintos.Count() ? c.precintos.getitem(n)->precinto : QString();
        };
        filas.append({c.Numero, {tipos.doy_nombre(c.Tamano), precinto(0), precinto(1)}, 0});
    }
    return filas;
}

QList<common::ListRow> filasDocumentos(const model::ds_documentos &documentos, const model::certif_dna &clases)
{
    QList<common::ListRow> filas;
    for (int i = 0; i < documentos.Count(); ++i) {
        const model::ds_documento &d = *documentos.getitem(i);
        filas.append({QStringLiteral("%1").arg(d.linea, 3, 10, QLatin1Char('0')),
                      {clases.doy_nombre(d.CodigoDocumento), d.NumeroDocumento,
                       QString::number(d.NumeroImagen).rightJustified(15), QString()},
                      0});
    }
    return filas;
}

} // namespace norva::ui::ds
