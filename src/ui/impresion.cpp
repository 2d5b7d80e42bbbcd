/*
 * Gathers what the DS page needs, a template folder and six catalogs, and hands it to imprimo_ds.
 * The folder is chosen anew on each print, so a changed working folder takes effect at once.
 */
#include "impresion.h"

#include "ds/catalogos_ds.h"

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

QString carpetaPlantillas()
{
    const QString trabajo = QDir::currentPath();
    // This one file decides for the whole set: there is no fallback to the shipped folder file by
    // file.
    if (QFileInfo::exists(QDir(trabajo).filePath(QStringLiteral("DS.Cabezal.html"))))
        return trabajo;
    return QDir(model::referenceDataDir()).filePath(QStringLiteral("html"));
}

void imprimoDsActual(model::ds_cabezal &ds, const ds::CatalogosDs &catalogos)
{
    // Values are matched by position, so their order must follow ds_impresion_fuentes.
    const model::ds_impresion_fuentes fuentes{catalogos.ds_tipos_operacion, catalogos.aduanas,
                                              catalogos.deposito,           catalogos.Tmonedas,
                                              catalogos.tipo_transp,        catalogos.TTipo_contenedor};
    const QString carpeta = carpetaPlantillas();
    QString contenido;
    // The page opens from a temporary file, so its background picture is named
    // by the templates' folder.
    ds.imprimo_ds(carpeta, carpeta + QLatin1Char('/'), contenido, true, fuentes);
}

} // namespace norva::ui
