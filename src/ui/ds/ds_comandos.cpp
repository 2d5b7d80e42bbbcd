/*
 * Carries out commands on a DS and its lines: pasting rows, deleting, marking and export to cells.
 * Pasted text goes through leoFilasPegadas, which splits it and has leoFilaPegada read each row;
 * agregoFilasPegadas then turns the rows into lines, resolving names through the lookups in
 * catalogos. Deletion depends on the ds value and, for a line, on its TipoReg: the record is
 * either removed or kept and marked B. celdasLineas writes the same eleven columns that a pasted
 * row has, so a change of layout concerns both.
 */
#include "ds_comandos.h"

#include <common/nth_field.h>
#include <common/number_format.h>
#include <model/ds_cabezal.h>
#include <model/ds_lineas.h>
#include <model/tablas.h>

#include <QRegularExpression>
#include <QStringList>

namespace norva::ui::ds {

namespace {

const QString hoja = QStringLiteral("Lineas MS");

QString campo(const QString &texto, int n)
{
    return common::NthField(texto, n, QLatin1Char('\t'), true);
}

// Texts longer than their column would be refused by the database on save.
QString cortado(const QString &texto, int ancho)
{
    return texto.left(ancho);
}

} // namespace

std::optional<double> numeroPegado(const QString &texto)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return 0.0;
    if (!re.match(t).hasMatch())
        return std::nullopt;
    // QString::toDouble reads "." whatever the locale.
    return t.toDouble();
}

std::optional<FilaPegada> leoFilaPegada(const QString &texto)
{
    const std::optional<double> bultos = numeroPegado(campo(texto, 3));
    // An empty count reads as 0 and drops the row, as does a title row, whose count is text.
    if (!bultos || *bultos <= 0)
        return std::nullopt;
    const std::optional<double> peso = numeroPegado(campo(texto, 5));
    const std::optional<double> valor = numeroPegado(campo(texto, 10));
    if (!peso || !valor)
        return std::nullopt;
    FilaPegada f;
    f.descripcion = campo(texto, 1);
    f.marcas = campo(texto, 2);
    f.bultos = *bultos;
    f.tipoBulto = campo(texto, 4);
    f.peso = *peso;
    f.consignatario = campo(texto, 6);
    f.embarque = campo(texto, 7);
    f.destino = campo(texto, 8);
    f.ncm = campo(texto, 9);
    f.valor = *valor;
    f.moneda = campo(texto, 11);
    return f;
}

QList<FilaPegada> leoFilasPegadas(const QString &bloque)
{
    static const QRegularExpression finDeLinea(QStringLiteral("\r\n|\r|\n"));
    QList<FilaPegada> filas;
    // Refused rows are left out without notice: a title row, two good rows and one with 0 packages
    // give two entries.
    for (const QString &texto : bloque.split(finDeLinea, Qt::SkipEmptyParts)) {
        if (const std::optional<FilaPegada> f = leoFilaPegada(texto))
            filas.append(*f);
    }
    return filas;
}

void agregoFilasPegadas(model::ds_lineas &lineas, const QList<FilaPegada> &filas,
                          const CatalogosPegado &catalogos)
{
    namespace t = model::tablas;
    for (const FilaPegada &f : filas) {
        model::ds_linea &l = *lineas.Add();
        l.Descripcion = cortado(f.descripcion, t::ancho(t::ds000002, "Descripcion"));
        l.Marcas = cortado(f.marcas, t::ancho(t::ds000002, "MARCAS"));
        l.CntBul = f.bultos;
        l.TpoBul = cortado(f.tipoBulto, t::ancho(t::ds000002, "TpoBul"));
        l.PesBru = f.peso;
        // When found, the catalog's document and name are taken; otherwise the pasted text stays
        // as the name and no document is set.
        if (const std::optional<ConsignatarioHallado> c = catalogos.consignatario(f.consignatario)) {
            l.DTDCons = c->tipoDoc;
            l.NDCons = cortado(c->nroDoc, t::ancho(t::ds000002, "NdCons"));
            l.NbCons = cortado(c->nombre, t::ancho(t::ds000002, "NbCons"));
        } else {
            l.NbCons = cortado(f.consignatario, t::ancho(t::ds000002, "NbCons"));
        }
        l.PuerEmb = cortado(catalogos.codigoLugar(f.embarque), t::ancho(t::ds000002, "PuerEmb"));
        l.PuerDestino = cortado(catalogos.codigoLugar(f.destino), t::ancho(t::ds000002, "PuerDes"));
        l.ncm = cortado(f.ncm, t::ancho(t::ds000002, "YMDDPARARA"));
        l.valor = f.valor;
        l.moneda = catalogos.codigoMoneda(f.moneda);
        // Unmarked lines would be left out of the message.
        l.TipoReg = QStringLiteral("A");
        l.estado = 0;
    }
}

std::optional<Rechazo> eliminoDs(model::ds_cabezal &ds, const std::function<bool(const QString &)> &confirma)
{
    if (ds.estado == 5)
        return rechazo(QStringLiteral("No se puede eliminar una DS pendiente de respuesta"));
    // Declining returns nullopt just as a finished deletion does; only a Rechazo means the DS
    // could not be deleted.
    if (!confirma(QStringLiteral("Confirma la eliminacion de la DS nro:") + ds.numero))
        return std::nullopt;
    // With ds above 0 the record stays: it is marked B, put back to state 0 and saved. With 0 or
    // less it is removed outright.
    if (ds.ds <= 0) {
        ds.eliminar();
        return std::nullopt;
    }
    ds.SetTipoReg(QStringLiteral("B"));
    ds.estado = 0;
    ds.Salvo();
    return std::nullopt;
}

void eliminoLinea(model::ds_cabezal &ds, int indice)
{
    model::ds_linea *l = ds.lineas.GetItem(indice);
    // The numbers go into a list of their own before a container is removed and before Clear
    // empties the associations they come from.
    QStringList contenedores;
    l->asociaciones.lista_de_contenedores(contenedores);
    for (const QString &numero : contenedores)
        ds.eliminar_contenedor(numero);
    // With ds at 120 and TipoReg M the line stays at its index, marked B; with TipoReg A, or ds at
    // 0, it leaves the list.
    if (ds.ds > 0 && l->TipoReg != QLatin1String("A")) {
        l->SetTipoReg(QStringLiteral("B"));
        return;
    }
    l->asociaciones.Clear();
    ds.lineas.Delete(indice);
}

void marcoLineas(model::ds_lineas &lineas, const QList<int> &indices, const QString &letra)
{
    // GetItem's result is used unchecked, so each index must exist in lineas.
    for (const int i : indices)
        lineas.GetItem(i)->TipoReg = letra;
}

common::TCeldas celdasLineas(const model::ds_lineas &lineas, const QList<int> &orden,
                              const std::function<QString(int codigo)> &nombreMoneda)
{
    common::TCeldas celdas;
    const auto celda = [&celdas](int fila, int columna, const QString &contenido, const QString &formato) {
        common::TCelda &c = celdas.Add();
        c.NombreHoja = hoja;
        c.Linea = fila;
        c.Columna = columna;
        c.Contenido = contenido;
        c.formato = formato;
        return &c;
    };
    const QStringList titulos{QStringLiteral("Descripci\u00f3n"), QStringLiteral("Marcas"), QStringLiteral("Bultos"),
                              QStringLiteral("Tipo Bulto"),       QStringLiteral("Peso"),   QStringLiteral("Consignatario"),
                              QStringLiteral("Embarque"),          QStringLiteral("Destino"), QStringLiteral("NCM"),
                              QStringLiteral("Valor"),             QStringLiteral("Moneda")};
    const QString texto = QStringLiteral("@");
    for (int i = 0; i < titulos.size(); ++i) {
        // The pointer lets a title cell set its column's width; it is used before the next cell is
        // added.
        common::TCelda *c = celda(0, i, titulos.at(i), texto);
        if (i == 0)
            c->AnchoColumna = 60;
        else if (i == 5)
            c->AnchoColumna = 30;
    }
    int fila = 1;
    for (const int indice : orden) {
        const model::ds_linea &l = *lineas.GetItem(indice);
        celda(fila, 0, l.Descripcion, texto);
        celda(fila, 1, l.Marcas, texto);
        celda(fila, 2, common::formatAmount(l.CntBul, 3), QString());
        celda(fila, 3, l.TpoBul, texto);
        celda(fila, 4, common::formatAmount(l.PesBru, 3), QString());
        // A document number of digits shows whole, never in scientific notation.
        celda(fila, 5, l.NDCons, QStringLiteral("0"));
        celda(fila, 6, l.PuerEmb, texto);
        celda(fila, 7, l.PuerDestino, texto);
        celda(fila, 8, l.ncm, texto);
        celda(fila, 9, common::formatAmount(l.valor, 2), QString());
        celda(fila, 10, nombreMoneda(l.moneda), texto);
        ++fila;
    }
    return celdas;
}

} // namespace norva::ui::ds
