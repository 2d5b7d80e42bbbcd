#include "impresion.h"

#include "shared_objects.h"

#include <model/catalogs/aduanas.h>
#include <model/catalogs/deposito.h>
#include <model/catalogs/ds_tipos_operacion.h>
#include <model/catalogs/monedas.h>
#include <model/catalogs/reference_data.h>
#include <model/catalogs/tipo_contenedor.h>
#include <model/catalogs/tipo_transp.h>
#include <model/ds_cabezal.h>
#include <model/ds_impresion.h>

#include <QDir>
#include <QFileInfo>

namespace norva::ui {

QString carpeta_plantillas()
{
    const QString trabajo = QDir::currentPath();
    if (QFileInfo::exists(QDir(trabajo).filePath(QStringLiteral("DS.Cabezal.html"))))
        return trabajo;
    return QDir(model::referenceDataDir()).filePath(QStringLiteral("html"));
}

void imprimo_ds_actual(ObjetosCompartidos &objetos)
{
    const model::ds_impresion_fuentes fuentes{*objetos.ds_tipos_operacion, *objetos.aduanas,
                                              *objetos.deposito,           *objetos.Tmonedas,
                                              *objetos.tipo_transp,        *objetos.TTipo_contenedor};
    const QString carpeta = carpeta_plantillas();
    QString contenido;
    // The page opens from a temporary file, so its background picture is named
    // by the templates' folder.
    objetos.ds_cabezal->imprimo_ds(carpeta, carpeta + QLatin1Char('/'), contenido, true, fuentes);
}

} // namespace norva::ui
