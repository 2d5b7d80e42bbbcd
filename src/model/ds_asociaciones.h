#pragma once

#include "ds_coleccion.h"
#include "ds_contenedores_asoc.h"

#include <common/db/kor_query.h>

#include <QString>
#include <QStringList>

#include <vector>

namespace norva::model {

// The values of an association, without its container links.
struct ds_asociacion_datos
{
    int tipo_transporte = 0;
    int tipo_manifiesto = 0;
    QString numero_manif;
    QString cod_recinto;
    QString arribo;
    QString numero_conoc;
    int numero_linea = 0;
    QString cod_depo;
    int ano_mov = 0;
    double nro_stock = 0;
    double cant_bultos = 0;
    double bruto = 0;
    QString tipo_reg;
    int tipo = 0;
    int estado = 0;
};

// The association of a goods line with a manifest bill line (tipo 0) or a
// warehouse stock entry (tipo 1).
class ds_asociacion : public ds_asociacion_datos
{
public:
    explicit ds_asociacion(common::DBConn &db) : contenedores(db) {}

    ds_contenedores_asoc contenedores;

    // The letter here and in every container link.
    void SetTipoReg(const QString &Tipo);
    // The link with exactly this number, the last one when several; nullptr when none.
    ds_contenedor_asoc *get_contenedor(const QString &numero) const;
    // True when some link is marked "B".
    bool algunoBaja() const;
};

// The associations of one goods line (table ds000004).
class ds_asociaciones : public detail::ds_coleccion<ds_asociacion>
{
public:
    explicit ds_asociaciones(common::DBConn &dbname);

    ds_asociacion *add();
    ds_asociacion *getitem(int i) const { return at(i); }

    // Rows of line position linea of DS cod, with their container links.
    void cargo(int cod, int linea, common::TKorQuery &cons);
    void salvo(int cod, int linea, common::TKorQuery &cons);
    void eliminar(int cod, int linea, common::TKorQuery &cons);

    // Clears l, then adds the number of every link once (compared without case).
    void lista_de_contenedores(QStringList &l) const;

    // The associations of every line of DS cod in one select, then their
    // links in one more: a row goes to porLinea[linea] (none there: dropped),
    // in association order.
    static void cargo(int cod, common::TKorQuery &cons, const std::vector<ds_asociaciones *> &porLinea);
    // For the line collection, which writes every line through the same
    // prepared queries; adds the rows without deleting any.
    void inserto(int cod, int linea, common::TKorQuery &cons, common::TKorQuery &links) const;

private:
    common::DBConn &base_sql;
};

} // namespace norva::model
