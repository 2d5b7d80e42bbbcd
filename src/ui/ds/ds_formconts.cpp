#include "ds_formconts.h"

#include "item_checks.h"
#include "ui_ds_formconts.h"

#include <common/widgets/list_view_ex.h>
#include <model/ds_cabezal.h>
#include <ui/shared_objects.h>

namespace norva::ui {

Tds_formcontenedores::Tds_formcontenedores(ObjetosCompartidos &objetos, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Tds_formcontenedores>())
    , m_objetos(objetos)
{
    ui->setupUi(this);
    common::TListViewEx *lista = ui->lista;
    lista->AddColumn(QStringLiteral("Numero"), 120);
    lista->AddColumn(QStringLiteral("Tamano"), 220);
    lista->AddColumn(QStringLiteral("Precinto 1"), 100);
    lista->AddColumn(QStringLiteral("Precinto 2"), 100);
    connect(ui->cerrar, &QPushButton::clicked, this, &Tds_formcontenedores::accept);
}

Tds_formcontenedores::~Tds_formcontenedores() = default;

void Tds_formcontenedores::cargo_form()
{
    common::TListViewEx *lista = ui->lista;
    lista->BeginUpdate();
    for (const common::ListRow &fila : ds::filas_contenedores(*m_objetos.ds_cabezal, *m_objetos.tamano_cont)) {
        common::TListItemEx *item = lista->AddItem();
        item->setCaption(fila.caption);
        item->setSubItems(fila.subItems);
    }
    lista->EndUpdate();
}

} // namespace norva::ui
