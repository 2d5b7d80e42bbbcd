/*
 * Builds the printable HTML page of a DS by filling template files with its header, goods lines
 * and containers. imprimo_ds loads the templates, fills the header markers and asks filasLineas
 * and filasContenedores for finished blocks of rows, which it puts into the page as single values;
 * filasLineas in turn nests the block of filasAsociaciones in each line's row. A row template is
 * first filled with bold captions as the heading, then reset and filled again for each item.
 * Blocks and captions are markup and go in raw; DS and catalog text passes through html() first.
 */
#include "ds_impresion.h"

#include "ds_cabezal.h"
#include "ds_mensaje.h"
#include "catalogs/aduanas.h"
#include "catalogs/deposito.h"
#include "catalogs/ds_tipos_operacion.h"
#include "catalogs/monedas.h"
#include "catalogs/tipo_contenedor.h"
#include "catalogs/tipo_transp.h"

#include <common/cp1252.h>
#include <common/page_buffer.h>
#include <common/presenter.h>

#include <QFile>

namespace norva::model {

using common::TPageBuffer;

namespace {

const QString kPagina = QStringLiteral("DS.Cabezal.html");
const QString kLinea = QStringLiteral("DS.Lineas.html");
const QString kContenedor = QStringLiteral("DS.Contenedores.html");
// One of these two is opened for a line that has associations, chosen in filasAsociaciones; a line
// without them needs neither.
const QString kAsociacionManif = QStringLiteral("DS.Asociacion.Manif.html");
const QString kAsociacionStock = QStringLiteral("DS.Asociacion.Stock.html");

// A value from the DS or a catalog, as text of the page: the markup characters
// escaped, so it adds no element and no template marker; a character the
// page's code page (Windows-1252) cannot hold as a character reference, so it
// shows as typed instead of as "?".
QString html(const QString &texto)
{
    QString out;
    out.reserve(texto.size());
    // Walks whole code points, not UTF-16 units, so a character stored as a surrogate pair gives
    // one reference instead of two broken halves.
    for (const char32_t c : texto.toUcs4()) {
        switch (c) {
        case U'&': out += QLatin1String("&amp;"); break;
        case U'<': out += QLatin1String("&lt;"); break;
        case U'>': out += QLatin1String("&gt;"); break;
        case U'"': out += QLatin1String("&quot;"); break;
        case U'\'': out += QLatin1String("&#39;"); break;
        default: {
            const QString ch = QString::fromUcs4(&c, 1);
            // toCp1252 answers "?" for what it cannot hold, so a typed "?" would look like a
            // failure; the test for ASCII comes first and lets it through unchanged.
            if (c < 0x80 || common::toCp1252(ch) != "?")
                out += ch;
            else
                out += QStringLiteral("&#%1;").arg(quint32(c));
        }
        }
    }
    return out;
}

// Runs of rows, each followed by CR LF.
void agregoFila(QString &filas, const TPageBuffer &buffer)
{
    filas += buffer.Content() + QStringLiteral("\r\n");
}

// Returns the heading row and one row per association of the line, ready to stand in the
// "asociaciones" marker of its row. A line without associations gives an empty string before any
// template is read.
QString filasAsociaciones(const ds_linea &linea, const QString &dir, const ds_impresion_fuentes &fuentes)
{
    QString bloque;
    if (linea.asociaciones.Count() == 0)
        return bloque;

    // The first association's kind chooses the row template for all of them.
    const bool manifiesto = linea.asociaciones.getitem(0)->tipo == 0;
    TPageBuffer fila;
    fila.SourceFromFile(dir + u'/' + (manifiesto ? kAsociacionManif : kAsociacionStock));
    // The captions follow the template: a manifest row names the manifest, its transport and its
    // line, a stock row the deposit and the movement. Packages and gross weight are in both.
    if (manifiesto) {
        fila.SetVarVal(QStringLiteral("tipo_manif"), QStringLiteral("<b>Tipo</b>"));
        fila.SetVarVal(QStringLiteral("tipo_transp"), QStringLiteral("<b>Tipo Transp.</b>"));
        fila.SetVarVal(QStringLiteral("Numero"), QStringLiteral("<b>Manifiesto</b>"));
        fila.SetVarVal(QStringLiteral("fecha"), QStringLiteral("<b>Fecha</b>"));
        fila.SetVarVal(QStringLiteral("conoc"), QStringLiteral("<b>Conoc.</b>"));
        fila.SetVarVal(QStringLiteral("linea"), QStringLiteral("<b>Linea</b>"));
        fila.SetVarVal(QStringLiteral("recinto"), QStringLiteral("<b>Recinto</b>"));
        fila.SetVarVal(QStringLiteral("cant_bultos"), QStringLiteral("<b>Bultos</b>"));
        fila.SetVarVal(QStringLiteral("peso"), QStringLiteral("<b>Peso bruto</b>"));
    } else {
        fila.SetVarVal(QStringLiteral("deposito"), QStringLiteral("<b>Deposito</b>"));
        fila.SetVarVal(QStringLiteral("nom_deposito"), QStringLiteral("<b>Nombre</b>"));
        fila.SetVarVal(QStringLiteral("ano_mov"), QStringLiteral("<b>A\u00f1o</b>"));
        fila.SetVarVal(QStringLiteral("stock"), QStringLiteral("<b>Movimiento</b>"));
        fila.SetVarVal(QStringLiteral("cant_bultos"), QStringLiteral("<b>Bultos</b>"));
        fila.SetVarVal(QStringLiteral("peso"), QStringLiteral("<b>Peso bruto</b>"));
    }
    agregoFila(bloque, fila);

    for (int i = 0; i < linea.asociaciones.Count(); ++i) {
        const ds_asociacion &a = *linea.asociaciones.getitem(i);
        // The buffer still holds the captions or the previous association's values, so it is reset
        // before it is filled again.
        fila.ResetVarVals();
        // From here the values of both kinds are set whichever template was loaded, so a new
        // column needs its value here and its caption in the branch above that uses it.
        fila.SetVarVal(QStringLiteral("tipo_manif"),
                       a.tipo_manifiesto != 0 ? QStringLiteral("EGRESO") : QStringLiteral("INGRESO"));
        fila.SetVarVal(QStringLiteral("tipo_transp"), html(fuentes.transportes.doy_nombre(a.tipo_transporte)));
        fila.SetVarVal(QStringLiteral("Numero"), html(a.numero_manif));
        fila.SetVarVal(QStringLiteral("fecha"), html(a.arribo));
        fila.SetVarVal(QStringLiteral("conoc"), html(a.numero_conoc));
        fila.SetVarVal(QStringLiteral("linea"), QString::number(a.numero_linea));
        fila.SetVarVal(QStringLiteral("recinto"), html(a.cod_recinto));
        fila.SetVarVal(QStringLiteral("deposito"), html(a.cod_depo));
        // The deposit code is text but the catalog is asked by number: " 12 " looks up 12, and an
        // empty or non-numeric code looks up 0, which is what toInt gives on failure.
        fila.SetVarVal(QStringLiteral("nom_deposito"), html(fuentes.depositos.doy_nombre(a.cod_depo.trimmed().toInt())));
        fila.SetVarVal(QStringLiteral("ano_mov"), QString::number(a.ano_mov));
        fila.SetVarVal(QStringLiteral("stock"), ds_mensaje::F(a.nro_stock, 15, 0).trimmed());
        fila.SetVarVal(QStringLiteral("cant_bultos"), ds_mensaje::F(a.cant_bultos, 15, 3).trimmed());
        fila.SetVarVal(QStringLiteral("peso"), ds_mensaje::F(a.bruto, 15, 3).trimmed());
        agregoFila(bloque, fila);
    }
    return bloque;
}

// Returns the heading row and one row per goods line, in the order of the collection. The caller
// must have loaded the line template into fila, which is left holding the last line's values; an
// empty collection still gives the heading.
QString filasLineas(const ds_lineas &coleccion, const QString &dir, TPageBuffer &fila,
               const ds_impresion_fuentes &fuentes)
{
    QString filas;
    fila.SetVarVal(QStringLiteral("lin"), QStringLiteral("<b>Nro</b>"));
    fila.SetVarVal(QStringLiteral("Mercaderia"), QStringLiteral("<b>Mercaderia</b>"));
    fila.SetVarVal(QStringLiteral("Marcas"), QStringLiteral("<b>Marcas</b>"));
    fila.SetVarVal(QStringLiteral("cant_bultos"), QStringLiteral("<b>Bultos</b>"));
    fila.SetVarVal(QStringLiteral("tipo_bul"), QStringLiteral("<b>Tipo</b>"));
    fila.SetVarVal(QStringLiteral("peso"), QStringLiteral("<b>Peso Bruto</b>"));
    fila.SetVarVal(QStringLiteral("consignatario"), QStringLiteral("<b>Responsable Operacion</b>"));
    fila.SetVarVal(QStringLiteral("Embarque"), QStringLiteral("<b>Embarque</b>"));
    fila.SetVarVal(QStringLiteral("Destino"), QStringLiteral("<b>Destino</b>"));
    fila.SetVarVal(QStringLiteral("Valor"), QStringLiteral("<b>Valor</b>"));
    fila.SetVarVal(QStringLiteral("Moneda"), QStringLiteral("<b>Moneda</b>"));
    // The heading has no associations to show, so a horizontal rule fills their place and parts it
    // from the first line.
    fila.SetVarVal(QStringLiteral("asociaciones"), QStringLiteral("<hr>"));
    agregoFila(filas, fila);

    for (int i = 0; i < coleccion.Count(); ++i) {
        const ds_linea &l = *coleccion.GetItem(i);
        fila.ResetVarVals();
        // Printed numbers start at 1 while positions start at 0, so the line at position 0 shows
        // as 1.
        fila.SetVarVal(QStringLiteral("lin"), QString::number(i + 1));
        fila.SetVarVal(QStringLiteral("Mercaderia"), html(l.Descripcion));
        fila.SetVarVal(QStringLiteral("Marcas"), html(l.Marcas));
        fila.SetVarVal(QStringLiteral("cant_bultos"), ds_mensaje::F(l.CntBul, 15, 3).trimmed());
        fila.SetVarVal(QStringLiteral("tipo_bul"), html(l.TpoBul));
        fila.SetVarVal(QStringLiteral("peso"), ds_mensaje::F(l.PesBru, 15, 3).trimmed());
        fila.SetVarVal(QStringLiteral("consignatario"), html(l.NbCons));
        fila.SetVarVal(QStringLiteral("Embarque"), html(l.PuerEmb));
        fila.SetVarVal(QStringLiteral("Destino"), html(l.PuerDestino));
        // A value of zero or less is printed as an empty cell, not as 0.00.
        fila.SetVarVal(QStringLiteral("valor"), l.valor > 0 ? ds_mensaje::F(l.valor, 15, 2) : QString());
        fila.SetVarVal(QStringLiteral("moneda"), html(fuentes.monedas.doy_nombre(l.moneda)));
        // This block is markup whose cells are already escaped; passing it through html() would
        // print its tags as text.
        fila.SetVarVal(QStringLiteral("asociaciones"), filasAsociaciones(l, dir, fuentes));
        agregoFila(filas, fila);
    }
    return filas;
}

// Works like filasLineas, with the container template already loaded in fila: a heading, then one
// row per container. The size is printed by its catalog name, not its code.
QString filasContenedores(const ds_contenedores &coleccion, TPageBuffer &fila, const ds_impresion_fuentes &fuentes)
{
    // The heading and the data rows share these marker names, so a further seal column needs an
    // entry here, a marker in the template and a higher limit in the loop over the seals.
    const QString precinto[] = {QStringLiteral("precinto1"), QStringLiteral("precinto2"),
                                QStringLiteral("precinto3")};
    QString filas;
    fila.SetVarVal(QStringLiteral("numero"), QStringLiteral("<b>Numero</b>"));
    fila.SetVarVal(QStringLiteral("tamano"), QStringLiteral("<b>Tama\u00f1o</b>"));
    for (const QString &nombre : precinto)
        fila.SetVarVal(nombre, QStringLiteral("<b>Precinto</b>"));
    agregoFila(filas, fila);

    for (int i = 0; i < coleccion.Count(); ++i) {
        const ds_contenedor &k = *coleccion.GetItem(i);
        fila.ResetVarVals();
        fila.SetVarVal(QStringLiteral("numero"), html(k.Numero));
        fila.SetVarVal(QStringLiteral("tamano"), html(fuentes.tiposContenedor.doy_nombre(k.Tamano)));
        // Seals after the third are not printed.
        for (int j = 0; j < 3; ++j) {
            // The count is tested before the seal is fetched, so getitem never gets a position
            // past the end. A container with one seal fills precinto1 with it and the other two
            // with a blank.
            fila.SetVarVal(precinto[j], j < k.precintos.Count() ? html(k.precintos.getitem(j)->precinto)
                                                                 : QStringLiteral(" "));
        }
        agregoFila(filas, fila);
    }
    return filas;
}

} // namespace

// Leaves the finished page in content and changes nothing in the DS. When a needed template is
// missing it shows an error and returns with content as the caller passed it, so the caller cannot
// take a filled content as proof of success unless it was empty before.
void ds_cabezal::imprimo_ds(const QString &dir, const QString &dir_fondo, QString &content, bool View,
                            const ds_impresion_fuentes &fuentes) const
{
    // One trailing separator is taken off because the paths below add their own: "C:/html/" and
    // "C:/html" both lead to "C:/html/DS.Cabezal.html".
    QString carpeta = dir;
    if (carpeta.endsWith(u'/') || carpeta.endsWith(u'\\'))
        carpeta.chop(1);
    const QString archivoPagina = carpeta + u'/' + kPagina;
    const QString archivoLinea = carpeta + u'/' + kLinea;
    const QString archivoContenedor = carpeta + u'/' + kContenedor;
    // The check runs before anything is loaded, and the first file not found ends the print, so
    // the message names one file even if several are missing.
    for (const QString &archivo : {archivoPagina, archivoLinea, archivoContenedor}) {
        if (!QFile::exists(archivo)) {
            common::ShowError(QStringLiteral("No se encontro archivo ") + archivo + QStringLiteral(". ") + u'\r'
                              + QStringLiteral("Verifique el directorio html en la configuracion."));
            return;
        }
    }

    TPageBuffer pagina;
    pagina.SourceFromFile(archivoPagina);
    // The row templates have buffers of their own because each is filled many times, while the
    // page is filled once with the collected rows.
    TPageBuffer filaLinea;
    filaLinea.SourceFromFile(archivoLinea);
    TPageBuffer filaContenedor;
    filaContenedor.SourceFromFile(archivoContenedor);

    // Unlike dir, dir_fondo is joined as it stands, so it must end with its own separator:
    // "C:/img/" gives "C:/img/fondo.gif".
    const QString fondo = dir_fondo + QStringLiteral("fondo.gif");
    // The whole body tag is a value because the background path is known only now. The path is
    // escaped since a quote in it would end the attribute, and the percent sign of "100%" has no
    // digit after it, so arg() fills only %1.
    pagina.SetVarVal(QStringLiteral("body"),
                     QStringLiteral("<body style=\"font-family: Arial; font-size: 8 pt; line-height: 100%\" "
                                    "background=\"%1\" bgproperties=\"fixed\">")
                         .arg(html(fondo)));
    // A DS without a number yet, with ds below 1, prints dashes and an empty date mask as wide as
    // a real date, ten characters.
    const bool numerada = ds >= 1;
    pagina.SetVarVal(QStringLiteral("Numero"), numerada ? ds_mensaje::Z(ds, 6) : QStringLiteral("--"));
    pagina.SetVarVal(QStringLiteral("Fecha"), numerada ? numerado.toString(QStringLiteral("dd/MM/yyyy"))
                                                       : QStringLiteral("  /  /    "));
    pagina.SetVarVal(QStringLiteral("declarante"), html(NombreDcl));
    pagina.SetVarVal(QStringLiteral("cTO"), html(TpoTmt));
    pagina.SetVarVal(QStringLiteral("TipoOper"), html(fuentes.tiposOperacion.doy_nombre(TpoTmt)));
    pagina.SetVarVal(QStringLiteral("cod_adu"), ds_mensaje::Z(CodAdu, 3));
    pagina.SetVarVal(QStringLiteral("aduana"), html(fuentes.oficinas.doy_nombre(CodAdu)));
    pagina.SetVarVal(QStringLiteral("cod_Tr"), QString());
    pagina.SetVarVal(QStringLiteral("transportista"), html(Transportista));
    // Operation "D" goes to a deposit, so caption and value show the deposit code and its name;
    // any other operation shows the exit manifest and its date. Both choices hang on this one
    // flag, so the caption cannot disagree with the value.
    const bool haciaDeposito = TpoTmt == u"D";
    pagina.SetVarVal(QStringLiteral("NombreDestino"),
                     haciaDeposito ? QStringLiteral("Deposito Destino") : QStringLiteral("Manifiesto Salida"));
    pagina.SetVarVal(QStringLiteral("Destino"),
                     haciaDeposito ? html(DepDest) + QStringLiteral(" / ")
                                         + html(fuentes.depositos.doy_nombre(DepDest.trimmed().toInt()))
                                   : html(ManDes) + QStringLiteral(" / ") + html(FechaManDes));
    pagina.SetVarVal(QStringLiteral("lineas"), filasLineas(lineas, carpeta, filaLinea, fuentes));
    pagina.SetVarVal(QStringLiteral("contenedores"), filasContenedores(contenedores, filaContenedor, fuentes));

    // The caller gets the page to show or keep; it is opened here only when
    // asked, so one print opens one page.
    if (View)
        pagina.ViewContent(QStringLiteral(".HTML"));
    // content is filled whether or not the page was opened, so a caller that passed View as false
    // still gets all of it.
    content = pagina.Content();
}

} // namespace norva::model
