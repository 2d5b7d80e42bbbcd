#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmDSDoc;
}

namespace norva::model {
class ds_documento;
}

namespace norva::ui {

struct ObjetosCompartidos;

// A document attached to the current DS or to one of its lines. The opener
// sets doc and calls cargo_form; OK writes the controls into doc.
class TfrmDSDoc : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmDSDoc(ObjetosCompartidos &objetos, QWidget *parent = nullptr);
    ~TfrmDSDoc() override;

    // Shows doc: the line choice ("000" the DS as a whole), its kind, number and image.
    void cargo_form();
    // The kind name follows the chosen code, and the code the chosen name.
    void codigosChange();
    void tipoChange();

    // Refused without a line or a kind; otherwise writes into doc. A document
    // without a mark gets "A", so the next message carries it.
    void accept() override;

    // The document edited, owned by the current DS's documents.
    model::ds_documento *doc = nullptr;

    std::unique_ptr<Ui::TfrmDSDoc> ui;

private:
    ObjetosCompartidos &m_objetos;
};

} // namespace norva::ui
