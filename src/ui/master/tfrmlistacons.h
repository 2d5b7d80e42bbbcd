#pragma once

#include <QDialog>

#include <memory>

class QMenu;
class QAction;

namespace Ui {
class TfrmListaCons;
}

namespace norva::ui {

struct ObjetosCompartidos;

// The stored consignees of a document type, searched by name and number; the
// list's menu adds and deletes consignees.
class TfrmListaCons : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmListaCons(ObjetosCompartidos &objetos, QWidget *parent = nullptr);
    ~TfrmListaCons() override;

    // "Buscar": fills the list again.
    void btnBuscarClick();
    // The menu's "Nuevo": the consignee dialog.
    void Nuevo1Click();
    // The menu's "Eliminar": the selected row's consignee, after a question.
    void Eliminar1Click();

    std::unique_ptr<Ui::TfrmListaCons> ui;
    QMenu *pop;
    QAction *Nuevo1;
    QAction *Modificar1;
    QAction *Eliminar1;

private:
    ObjetosCompartidos &m_objetos;
};

} // namespace norva::ui
