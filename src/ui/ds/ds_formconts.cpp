/*
 * Shows the containers of a DS in a list that can only be read and closed, with rows built by
 * ds::filasContenedores.
 */
#include "ds_formconts.h"

#include "item_checks.h"
#include "ui_ds_formconts.h"

#include <common/widgets/list_view_ex.h>
#include <model/ds_cabezal.h>

namespace norva::ui {

Tds_formcontenedores::Tds_formcontenedores(const model::ds_cabezal &ds, const model::tamano_cont &tamanos,
                                           QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Tds_formcontenedores>())
    , m_ds(ds)
    , m_tamanos(tamanos)
{
    ui->setupUi(this);
    common::TListViewEx *lista = ui->lista;
    // The column order must follow the rows: the caption falls under "Numero" and the sub-items
    // fill the columns from "Tamano" on.
    lista->AddColumn(QStringLiteral("Numero"), 120);
    lista->AddColumn(QStringLiteral("Tamano"), 220);
    lista->AddColumn(QStringLiteral("Precinto 1"), 100);
    lista->AddColumn(QStringLiteral("Precinto 2"), 100);
    connect(ui->cerrar, &QPushButton::clicked, this, &Tds_formcontenedores::accept);
}

Tds_formcontenedores::~Tds_formcontenedores() = default;

// Rows are added to those already listed, so a second call on the same dialog would repeat them.
void Tds_formcontenedores::cargo_form()
{
    common::TListViewEx *lista = ui->lista;
    lista->BeginUpdate();
    for (const common::ListRow &fila : ds::filasContenedores(m_ds, m_tamanos)) {
        common::TListItemEx *item = lista->AddItem();
        item->setCaption(fila.caption);
        item->setSubItems(fila.subItems);
    }
    lista->EndUpdate();
}

} // namespace norva::ui
