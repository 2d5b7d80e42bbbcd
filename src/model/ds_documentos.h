#pragma once

#include "ds_coleccion.h"

#include <common/db/kor_query.h>

#include <QString>

namespace norva::model {

// A document attached to the DS (linea 0) or to one of its lines (from 1).
class ds_documento
{
public:
    int linea = 0;
    QString CodigoDocumento;
    QString NumeroDocumento;
    int NumeroImagen = 0;
    QString TipoReg;
};

// The attached documents of a DS (table ds000011).
class ds_documentos : public detail::ds_coleccion<ds_documento>
{
public:
    explicit ds_documentos(common::DBConn &dbname);

    ds_documento *add();
    ds_documento *getitem(int i) const { return at(i); }

    // Loaded by line, each line's documents in their saved order.
    void cargo(int cod);
    void salvo(int cod);
    // Deletes the stored documents of DS line linea of DS cod whose saved
    // position is below the number of documents in memory; memory stays as it is.
    void eliminar(int cod, int linea);

private:
    common::TKorQuery cons;
};

} // namespace norva::model
