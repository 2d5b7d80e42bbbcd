/*
 * Prepares and checks DS data for the tests: it builds an empty schema, fills a header with varied
 * values, counts the rows stored under one id and compares two headers field by field. For a round
 * trip, the schema comes first, then a filled header is saved and loaded into a second one. The
 * filler adds DST associations and documents out of order on purpose, so the expected header has
 * to pass through ordenarComoCarga before compararDs receives it as first argument. The comparison
 * walks the collections by position, which makes the order of elements part of what is checked.
 */
#pragma once

#include "support/sql_helpers.h"
#include "support/test_database.h"

#include <model/ds_cabezal.h>
#include <model/dss_errores.h>

#include <common/db/kor_query.h>
#include <common/db/transaction.h>

#include <QTest>

#include <algorithm>
#include <utility>
#include <vector>

namespace norva::test {

// An empty DS database with the whole schema.
inline void crearEsquemaDs(common::DBConn &db)
{
    // One transaction: SQLite would otherwise sync the file after every
    // statement. The header's probes run before it, as they must on PostgreSQL.
    TestEnvironment::dropAllTables(db);
    model::ds_cabezal cabezal(db);
    common::Transaction tx(db);
    cabezal.Crear_Tablas();
    // Committed before dss_errores is built, so the work of that constructor falls outside this
    // transaction.
    tx.commit();
    // Built for its constructor alone and not used afterwards. filasDelDs counts ds000012 too, so
    // its query needs the table to exist.
    model::dss_errores errores(db); // makes ds000012
}

// The DS tests' names for the shared SQL helpers.
inline constexpr auto &ejecutar = exec;
// These aliases are references to the functions themselves, not wrappers. An auto reference cannot
// bind to an overload set, so adding a second overload of integerOf would stop this line from
// compiling.
inline constexpr auto &entero = integerOf;
inline constexpr auto &texto = textOf;

// Rows of every DS table under one DS id.
inline int filasDelDs(common::DBConn &db, int id)
{
    // Sums nine counts, so 0 means that no listed table holds a row for the DS, while a positive
    // total does not tell which table has it. The key column is id in the first six tables and
    // id_ds in the last three. A new DS table has to be added to the list, or rows left in it go
    // unnoticed.
    int n = 0;
    for (const char *sql : {"select count(*) from ds000001 where id=%1", "select count(*) from ds000002 where id=%1",
                            "select count(*) from ds000004 where id=%1", "select count(*) from ds000005 where id=%1",
                            "select count(*) from ds000006 where id=%1", "select count(*) from ds000007 where id=%1",
                            "select count(*) from ds000010 where id_ds=%1",
                            "select count(*) from ds000011 where id_ds=%1",
                            "select count(*) from ds000012 where id_ds=%1"})
        n += entero(db, QString::fromLatin1(sql).arg(id));
    return n;
}

// A DS with something in every collection: three lines (the second without
// associations), links to two of three containers, seals, DST associations
// and documents. Texts carry quotes and letters outside ASCII.
inline void llenarDs(model::ds_cabezal &c, const QString &numero = QStringLiteral("REF-0001"))
{
    // viaTransporte is not set below although compararDs compares it, so it keeps the value it has
    // after this call. The same goes for estado in containers, seals, associations and their
    // container links, which stay as a new element brings them.
    c.Inicializar();
    c.numero = numero;
    // ds 0 stands for a DS without a number yet; the print tests expect it to show as two dashes
    // instead of six digits.
    c.ds = 0;
    c.numerado = model::ds_cabezal::dia_cero();
    c.NombreDcl = QStringLiteral("Transportes O'Neill S.A.");
    c.AnoEnv = 2024;
    c.NroEnv = 17;
    c.CodAdu = 3;
    c.TpoTmt = QStringLiteral("D");
    c.Transportista = QStringLiteral("Camiones Ñandú");
    c.TpoRgC = QStringLiteral("A");
    c.DepDest = QStringLiteral("0912");
    c.ManDes = QStringLiteral("12345678");
    c.FechaManDes = QStringLiteral("20240315");
    c.estado = 0;
    c.Cliente = QStringLiteral("Cliente «único» & cía");
    c.tipo_manif = 1;
    c.tipo_transp = 2;
    c.depo_manif = 45;
    c.MatTractor = QStringLiteral("SBC 1234");
    c.MatSemi = QStringLiteral("SBD 5678");
    // A null string on purpose. QString compares null and empty as equal, so a load that gives
    // back an empty text still matches.
    c.MatZorra = QString();
    c.empresa_destinataria = QStringLiteral("Depósito Norte");
    c.fechaIngresado = QDate(2024, 3, 14);
    c.idtransaccion = QStringLiteral("0042000017");
    c.tipomodificacion = QStringLiteral("M");

    // Shared by the containers and by the association links further down, so that a link names a
    // container that exists in the same DS.
    const QStringList numeros = {QStringLiteral("ABCU-123456-7"), QStringLiteral("DEFU-765432-1"),
                                 QStringLiteral("GHIU-111111-0")};
    for (int i = 0; i < numeros.size(); ++i) {
        model::ds_contenedor *k = c.contenedores.Add();
        k->Numero = numeros[i];
        k->Tamano = QStringLiteral("4%1").arg(i);
        // The third container has a null tipo_reg, to carry an unset text through the collection
        // as well.
        k->tipo_reg = i == 2 ? QString() : QStringLiteral("A");
        // The bound is 2 for containers 0 and 2 and 0 for container 1, so the seals are PR0-0,
        // PR0-1, PR2-0 and PR2-1 and the middle container covers the empty collection.
        for (int j = 0; j < 2 - (i == 1 ? 2 : 0); ++j) {
            model::ds_precinto *p = k->precintos.add();
            p->precinto = QStringLiteral("PR%1-%2").arg(i).arg(j);
            p->tipo_reg = QStringLiteral("A");
        }
    }

    for (int i = 0; i < 3; ++i) {
        model::ds_linea *l = c.lineas.Add();
        l->PuerEmb = QStringLiteral("UYMVD");
        l->PuerDestino = QStringLiteral("BRRIG%1").arg(i);
        l->PuerDescarga = QStringLiteral("ARBUE");
        l->Marcas = QStringLiteral("S/M 'x' %1").arg(i);
        l->Descripcion = QStringLiteral("Artículos de línea %1").arg(i);
        l->TpoBul = QStringLiteral("CT");
        // Values differ from line to line, so swapped lines show up in a comparison: 10.5, 11.5
        // and 12.5 packages, and weights of 1234.567, 2469.134 and 3703.701.
        l->CntBul = 10.5 + i;
        l->PesBru = 1234.567 * (i + 1);
        l->DTDCons = 4;
        l->NDCons = QStringLiteral("21000000001%1").arg(i);
        l->NbCons = QStringLiteral("Consignatario %1").arg(i);
        l->TipoReg = QStringLiteral("A");
        l->estado = 0;
        l->ncm = QStringLiteral("8471.30.%1").arg(i);
        l->valor = 99.25 * (i + 1);
        l->moneda = 2225;
        l->PaisDestino = 76;
        // Only the middle line goes without associations, so a load that attached them to the
        // wrong line would give differing counts.
        if (i == 1)
            continue;
        for (int j = 0; j < 2; ++j) {
            model::ds_asociacion *a = l->asociaciones.add();
            // Each remaining line gets one association of tipo 0 and one of tipo 1. The print
            // tests treat 0 as a manifest bill line and 1 as a stock entry.
            a->tipo = j;
            a->tipo_transporte = 1;
            a->tipo_manifiesto = j;
            a->numero_manif = QStringLiteral("M%1%2").arg(i).arg(j);
            a->cod_recinto = QStringLiteral("0%1%2").arg(i).arg(j);
            a->arribo = QStringLiteral("20240301");
            a->numero_conoc = QStringLiteral("BL-%1-%2").arg(i).arg(j);
            a->numero_linea = j + 1;
            a->cod_depo = QStringLiteral("D%1").arg(j);
            a->ano_mov = 2023 + j;
            a->nro_stock = 1234567.0 + j;
            a->cant_bultos = 5.25 + j;
            a->bruto = 500.125 + j;
            a->tipo_reg = QStringLiteral("A");
            model::ds_contenedor_asoc *k = a->contenedores.add();
            // The first association links to ABCU-123456-7 and the second to GHIU-111111-0.
            // DEFU-765432-1 stays a container that no association names.
            k->numero = numeros[j == 0 ? 0 : 2];
            k->cant_bultos = 2.5;
            k->peso_bruto = 250.75;
            k->tipo_reg = QStringLiteral("A");
        }
    }

    for (const auto &[linea, orden] : {std::pair{2, 1}, std::pair{1, 1}, std::pair{1, 2}}) {
        model::ds_asociacion_dst *d = c.asociaciones_dst.add();
        d->linea_ds = linea;
        d->orden = orden;
        d->conocimiento = 1000 + linea;
        d->linea = orden;
        d->tipo_reg = QStringLiteral("A");
        d->estado = 2;
        d->numerado = linea == 2;
        d->bultos = 3.5 * orden;
    }

    for (int linea : {1, 0}) {
        model::ds_documento *d = c.documentos.add();
        d->linea = linea;
        d->CodigoDocumento = QStringLiteral("F%1").arg(linea);
        d->NumeroDocumento = QStringLiteral("FAC-%1-2024").arg(linea);
        d->NumeroImagen = 7 + linea;
        d->TipoReg = QStringLiteral("A");
    }
}

// Compares every field and collection (not the answer errors, which the
// header does not save). Stops at the first difference.
inline void compararDs(const model::ds_cabezal &a, const model::ds_cabezal &b)
{
    // The header under test is b, and a holds the expected values, as QCOMPARE takes the actual
    // value first. On a difference the macro returns from this function only: the calling test is
    // marked as failed but goes on, unless it asks QTest::currentTestFailed().
    QCOMPARE(b.Id, a.Id);
    QCOMPARE(b.numero, a.numero);
    QCOMPARE(b.ds, a.ds);
    QCOMPARE(b.numerado, a.numerado);
    QCOMPARE(b.NombreDcl, a.NombreDcl);
    QCOMPARE(b.AnoEnv, a.AnoEnv);
    QCOMPARE(b.NroEnv, a.NroEnv);
    QCOMPARE(b.CodAdu, a.CodAdu);
    QCOMPARE(b.TpoTmt, a.TpoTmt);
    QCOMPARE(b.Transportista, a.Transportista);
    QCOMPARE(b.TpoRgC, a.TpoRgC);
    QCOMPARE(b.DepDest, a.DepDest);
    QCOMPARE(b.ManDes, a.ManDes);
    QCOMPARE(b.FechaManDes, a.FechaManDes);
    QCOMPARE(b.estado, a.estado);
    QCOMPARE(b.Cliente, a.Cliente);
    QCOMPARE(b.tipo_manif, a.tipo_manif);
    QCOMPARE(b.tipo_transp, a.tipo_transp);
    QCOMPARE(b.depo_manif, a.depo_manif);
    QCOMPARE(b.MatTractor, a.MatTractor);
    QCOMPARE(b.MatSemi, a.MatSemi);
    QCOMPARE(b.MatZorra, a.MatZorra);
    QCOMPARE(b.empresa_destinataria, a.empresa_destinataria);
    QCOMPARE(b.fechaIngresado, a.fechaIngresado);
    QCOMPARE(b.idtransaccion, a.idtransaccion);
    QCOMPARE(b.tipomodificacion, a.tipomodificacion);
    QCOMPARE(b.viaTransporte, a.viaTransporte);

    // The count is compared before the loop because the loop runs to a's size. With a shorter b,
    // GetItem would otherwise be asked for positions that b does not have. The same holds for each
    // collection below.
    QCOMPARE(b.lineas.Count(), a.lineas.Count());
    for (int i = 0; i < a.lineas.Count(); ++i) {
        const model::ds_linea *x = a.lineas.GetItem(i);
        const model::ds_linea *y = b.lineas.GetItem(i);
        QCOMPARE(y->PuerEmb, x->PuerEmb);
        QCOMPARE(y->PuerDestino, x->PuerDestino);
        QCOMPARE(y->PuerDescarga, x->PuerDescarga);
        QCOMPARE(y->Marcas, x->Marcas);
        QCOMPARE(y->Descripcion, x->Descripcion);
        QCOMPARE(y->TpoBul, x->TpoBul);
        // QCOMPARE is fuzzy for floating-point operands, with a relative tolerance of about one in
        // 10^12 for double. A weight such as 1234.567 may therefore lose its last bits in the
        // database and still match.
        QCOMPARE(y->CntBul, x->CntBul);
        QCOMPARE(y->PesBru, x->PesBru);
        QCOMPARE(y->DTDCons, x->DTDCons);
        QCOMPARE(y->NDCons, x->NDCons);
        QCOMPARE(y->NbCons, x->NbCons);
        QCOMPARE(y->TipoReg, x->TipoReg);
        QCOMPARE(y->estado, x->estado);
        QCOMPARE(y->ncm, x->ncm);
        QCOMPARE(y->valor, x->valor);
        QCOMPARE(y->moneda, x->moneda);
        QCOMPARE(y->PaisDestino, x->PaisDestino);
        QCOMPARE(y->asociaciones.Count(), x->asociaciones.Count());
        for (int j = 0; j < x->asociaciones.Count(); ++j) {
            const model::ds_asociacion *p = x->asociaciones.getitem(j);
            const model::ds_asociacion *q = y->asociaciones.getitem(j);
            QCOMPARE(q->tipo_transporte, p->tipo_transporte);
            QCOMPARE(q->tipo_manifiesto, p->tipo_manifiesto);
            QCOMPARE(q->numero_manif, p->numero_manif);
            QCOMPARE(q->cod_recinto, p->cod_recinto);
            QCOMPARE(q->arribo, p->arribo);
            QCOMPARE(q->numero_conoc, p->numero_conoc);
            QCOMPARE(q->numero_linea, p->numero_linea);
            QCOMPARE(q->cod_depo, p->cod_depo);
            QCOMPARE(q->ano_mov, p->ano_mov);
            QCOMPARE(q->nro_stock, p->nro_stock);
            QCOMPARE(q->cant_bultos, p->cant_bultos);
            QCOMPARE(q->bruto, p->bruto);
            QCOMPARE(q->tipo_reg, p->tipo_reg);
            QCOMPARE(q->tipo, p->tipo);
            QCOMPARE(q->estado, p->estado);
            QCOMPARE(q->contenedores.Count(), p->contenedores.Count());
            for (int k = 0; k < p->contenedores.Count(); ++k) {
                const model::ds_contenedor_asoc *m = p->contenedores.getitem(k);
                const model::ds_contenedor_asoc *n = q->contenedores.getitem(k);
                QCOMPARE(n->numero, m->numero);
                QCOMPARE(n->cant_bultos, m->cant_bultos);
                QCOMPARE(n->peso_bruto, m->peso_bruto);
                QCOMPARE(n->tipo_reg, m->tipo_reg);
                QCOMPARE(n->estado, m->estado);
            }
        }
    }

    // Containers are paired by position and not looked up by Numero, so the same containers in
    // another order count as a difference.
    QCOMPARE(b.contenedores.Count(), a.contenedores.Count());
    for (int i = 0; i < a.contenedores.Count(); ++i) {
        const model::ds_contenedor *x = a.contenedores.GetItem(i);
        const model::ds_contenedor *y = b.contenedores.GetItem(i);
        QCOMPARE(y->Numero, x->Numero);
        QCOMPARE(y->Tamano, x->Tamano);
        QCOMPARE(y->tipo_reg, x->tipo_reg);
        QCOMPARE(y->estado, x->estado);
        QCOMPARE(y->precintos.Count(), x->precintos.Count());
        for (int j = 0; j < x->precintos.Count(); ++j) {
            QCOMPARE(y->precintos.getitem(j)->precinto, x->precintos.getitem(j)->precinto);
            QCOMPARE(y->precintos.getitem(j)->tipo_reg, x->precintos.getitem(j)->tipo_reg);
            QCOMPARE(y->precintos.getitem(j)->estado, x->precintos.getitem(j)->estado);
        }
    }

    // Both collections load ordered by line, then order; the expected side is
    // given in that order by the caller.
    QCOMPARE(b.asociaciones_dst.Count(), a.asociaciones_dst.Count());
    for (int i = 0; i < a.asociaciones_dst.Count(); ++i) {
        const model::ds_asociacion_dst *x = a.asociaciones_dst.getitem(i);
        const model::ds_asociacion_dst *y = b.asociaciones_dst.getitem(i);
        QCOMPARE(y->linea_ds, x->linea_ds);
        QCOMPARE(y->orden, x->orden);
        QCOMPARE(y->conocimiento, x->conocimiento);
        QCOMPARE(y->linea, x->linea);
        QCOMPARE(y->tipo_reg, x->tipo_reg);
        QCOMPARE(y->estado, x->estado);
        QCOMPARE(y->numerado, x->numerado);
        QCOMPARE(y->bultos, x->bultos);
    }
    QCOMPARE(b.documentos.Count(), a.documentos.Count());
    for (int i = 0; i < a.documentos.Count(); ++i) {
        const model::ds_documento *x = a.documentos.getitem(i);
        const model::ds_documento *y = b.documentos.getitem(i);
        QCOMPARE(y->linea, x->linea);
        QCOMPARE(y->CodigoDocumento, x->CodigoDocumento);
        QCOMPARE(y->NumeroDocumento, x->NumeroDocumento);
        QCOMPARE(y->NumeroImagen, x->NumeroImagen);
        QCOMPARE(y->TipoReg, x->TipoReg);
    }
}

// Puts the DST associations and documents of c in the order a load gives them.
inline void ordenarComoCarga(model::ds_cabezal &c)
{
    // The elements are copied out by value because Clear empties the collection before they are
    // added again.
    std::vector<model::ds_asociacion_dst> dst;
    for (int i = 0; i < c.asociaciones_dst.Count(); ++i)
        dst.push_back(*c.asociaciones_dst.getitem(i));
    // The pair compares linea_ds first and orden only on a tie, so (1,2) comes before (2,1).
    // Entries equal in both keep the order in which they were added.
    std::stable_sort(dst.begin(), dst.end(), [](const auto &x, const auto &y) {
        return std::pair(x.linea_ds, x.orden) < std::pair(y.linea_ds, y.orden);
    });
    // Each element is added afresh and then overwritten whole by assignment, so fields that are
    // not part of the sort key come along too.
    c.asociaciones_dst.Clear();
    for (const auto &d : dst)
        *c.asociaciones_dst.add() = d;

    std::vector<model::ds_documento> docs;
    for (int i = 0; i < c.documentos.Count(); ++i)
        docs.push_back(*c.documentos.getitem(i));
    // Only the line is compared here. Two documents of one line therefore rely on the stable sort
    // to stay in the order they were added.
    std::stable_sort(docs.begin(), docs.end(), [](const auto &x, const auto &y) { return x.linea < y.linea; });
    c.documentos.Clear();
    for (const auto &d : docs)
        *c.documentos.add() = d;
}

} // namespace norva::test
