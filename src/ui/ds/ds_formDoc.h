#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmDSDoc;
}

namespace norva::model {
class certif_dna;
class ds_documento;
class ds_lineas;
} // namespace norva::model

namespace norva::ui {

// A document attached to the current DS or to one of its lines (lineas).
// cargo_form shows doc; OK writes the controls into doc.
class TfrmDSDoc : public QDialog
{
    Q_OBJECT

public:
    // doc: owned by the current DS's documents; clases: the document kinds.
    TfrmDSDoc(model::ds_documento &doc, const model::ds_lineas &lineas, const model::certif_dna &clases,
              QWidget *parent = nullptr);
    ~TfrmDSDoc() override;

    // Shows doc: the line choice ("000" the DS as a whole), its kind, number and image.
    void cargo_form();
    // The kind name follows the chosen code, and the code the chosen name.
    void codigosChange();
    void tipoChange();

    // Refused without a line or a kind; otherwise writes into doc. A document
    // without a mark gets "A", so the next message carries it.
    void accept() override;

private:
    std::unique_ptr<Ui::TfrmDSDoc> ui;
    model::ds_documento &m_doc;
    const model::ds_lineas &m_lineas;
    const model::certif_dna &m_clases;
};

} // namespace norva::ui
