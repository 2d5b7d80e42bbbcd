/*
 * Builds in memory the DS that the benchmarks save and load. Its content depends only on the sizes
 * asked for, so two calls with equal sizes describe the same DS and their timings can be compared.
 * llenar adds the containers and then the lines, whose associations refer to containers by number.
 * agregoDstYDocumentos must come after it, because it goes by the lines already present. Neither
 * saves anything; that is left to the caller.
 */
#pragma once

// The 1,000-line DS of the benchmarks: two associations per line with one
// container link each, 50 containers with two seals each.
#include <model/ds_cabezal.h>

#include <QString>

namespace norva::bench {

constexpr int kLineas = 1000;
constexpr int kContenedores = 50;

inline QString numeroContenedor(int i)
{
    // The index is padded to six digits, so 7 gives ABCU-000007-7; the last digit is fixed, not
    // computed.
    return QStringLiteral("ABCU-%1-7").arg(i, 6, 10, QLatin1Char('0'));
}

// A DS of `lineas` lines and `contenedores` containers, made as above.
inline void llenar(model::ds_cabezal &c, int lineas = kLineas, int contenedores = kContenedores)
{
    using namespace norva::model;
    c.Inicializar();
    c.numero = QStringLiteral("BENCH");
    c.NombreDcl = QStringLiteral("Agencia");
    c.TpoTmt = QStringLiteral("D");
    c.TpoRgC = QStringLiteral("A");
    for (int i = 0; i < contenedores; ++i) {
        ds_contenedor *k = c.contenedores.Add();
        k->Numero = numeroContenedor(i);
        k->Tamano = QStringLiteral("40HC");
        k->tipo_reg = QStringLiteral("A");
        for (int j = 0; j < 2; ++j) {
            ds_precinto *p = k->precintos.add();
            p->precinto = QStringLiteral("SEAL%1-%2").arg(i).arg(j);
            p->tipo_reg = QStringLiteral("A");
        }
    }
    for (int i = 0; i < lineas; ++i) {
        ds_linea *l = c.lineas.Add();
        l->PuerEmb = QStringLiteral("UYMVD");
        l->PuerDestino = QStringLiteral("BRRIG");
        l->Marcas = QStringLiteral("S/M");
        l->Descripcion = QStringLiteral("Mercadería de la línea %1").arg(i);
        l->TpoBul = QStringLiteral("CT");
        // Packages and weight change with the line, so the lines are not all alike.
        l->CntBul = 10 + i;
        l->PesBru = 1234.5 + i;
        l->NDCons = QStringLiteral("210000000019");
        l->NbCons = QStringLiteral("Consignatario");
        l->TipoReg = QStringLiteral("A");
        l->ncm = QStringLiteral("8471.30.00");
        l->valor = 99.5;
        l->moneda = 2225;
        for (int j = 0; j < 2; ++j) {
            ds_asociacion *a = l->asociaciones.add();
            a->numero_manif = QStringLiteral("M1234");
            a->cod_recinto = QStringLiteral("0912");
            a->arribo = QStringLiteral("20240301");
            a->numero_conoc = QStringLiteral("BL-%1-%2").arg(i).arg(j);
            a->numero_linea = j + 1;
            a->cant_bultos = 5;
            a->bruto = 617.25;
            a->tipo_reg = QStringLiteral("A");
            ds_contenedor_asoc *k = a->contenedores.add();
            k->numero = numeroContenedor((2 * i + j) % contenedores);
            k->cant_bultos = 5;
            k->peso_bruto = 617.25;
            k->tipo_reg = QStringLiteral("A");
        }
    }
}

// One DST association and one attached document for every `cada` lines of
// the DS, so that its load and save touch ds000010 and ds000011 too.
inline void agregoDstYDocumentos(model::ds_cabezal &c, int cada = 10)
{
    using namespace norva::model;
    for (int i = 0; i < c.lineas.Count(); i += cada) {
        ds_asociacion_dst *a = c.asociaciones_dst.add();
        a->linea_ds = i + 1;
        a->orden = 1;
        a->conocimiento = 4000 + i;
        a->linea = 1;
        a->tipo_reg = QStringLiteral("A");
        a->bultos = 5;
        ds_documento *d = c.documentos.add();
        d->linea = i + 1;
        d->CodigoDocumento = QStringLiteral("FAC");
        d->NumeroDocumento = QStringLiteral("F-%1").arg(i);
        d->NumeroImagen = i;
        d->TipoReg = QStringLiteral("A");
    }
}

} // namespace norva::bench
