#pragma once

#include <QDialog>

#include <memory>

class QMenu;
class QAction;

namespace Ui {
class TfrmListaCons;
}

namespace norva::model {
class consignatario;
class tipo_doc;
}

namespace norva::ui {

// The stored consignees of a document type, searched by name and number; the
// list's menu adds and deletes consignees.
class TfrmListaCons : public QDialog
{
    Q_OBJECT

public:
    // consignatarios is searched, added to and deleted from; tipos names the documents.
    TfrmListaCons(model::consignatario &consignatarios, const model::tipo_doc &tipos, QWidget *parent = nullptr);
    ~TfrmListaCons() override;

    // "Buscar": fills the list again.
    void btnBuscarClick();
    // The menu's "Nuevo": the consignee dialog.
    void Nuevo1Click();
    // The menu's "Eliminar": the selected row's consignee, after a question.
    void Eliminar1Click();

    QMenu *pop;
    QAction *Nuevo1;
    QAction *Modificar1;
    QAction *Eliminar1;

private:
    std::unique_ptr<Ui::TfrmListaCons> ui;
    model::consignatario &m_consignatarios;
    const model::tipo_doc &m_tipos;
};

} // namespace norva::ui
