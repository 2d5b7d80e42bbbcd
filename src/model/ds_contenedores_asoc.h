#pragma once

#include "ds_coleccion.h"

#include <common/db/kor_query.h>

#include <QString>

#include <vector>

namespace norva::model {

// A link of an association to a container of the DS, named by its number.
class ds_contenedor_asoc
{
public:
    QString numero;
    double cant_bultos = 0;
    double peso_bruto = 0;
    QString tipo_reg;
    int estado = 0;
};

// The container links of one association (table ds000006).
class ds_contenedores_asoc : public detail::ds_coleccion<ds_contenedor_asoc>
{
public:
    explicit ds_contenedores_asoc(common::DBConn &db);

    ds_contenedor_asoc *add();
    ds_contenedor_asoc *getitem(int i) const { return at(i); }

    // Rows of association position asoc of line position linea of DS cod.
    void cargo(int cod, int linea, int asoc);
    void salvo(int cod, int linea, int asoc);
    void eliminar(int cod, int linea, int asoc);

    // True when a link has exactly this number.
    bool existe(const QString &cont) const;

    // The links of every association of DS cod in one select: a row goes to
    // porLinea[linea][asoc] (none there: dropped), in link order.
    static void cargo(int cod, common::TKorQuery &q,
                      const std::vector<std::vector<ds_contenedores_asoc *>> &porLinea);
    // For a parent that writes many associations through one prepared query;
    // adds the rows without deleting any.
    void inserto(int cod, int linea, int asoc, common::TKorQuery &q) const;

private:
    common::TKorQuery cons;
};

} // namespace norva::model
