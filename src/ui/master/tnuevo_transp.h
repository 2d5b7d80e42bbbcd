#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class Tnuevo_transp;
}

namespace norva::model {
class empresa_transportista;
class tipo_doc;
}

namespace norva::ui {

// A carrier: new, or an existing one to change (its name then stays). OK
// checks the entries and stores the carrier through the shared object.
class Tnuevo_transp : public QDialog
{
    Q_OBJECT

public:
    // transportistas takes what OK stores; tipos names the documents.
    Tnuevo_transp(model::empresa_transportista &transportistas, const model::tipo_doc &tipos, QWidget *parent = nullptr);
    ~Tnuevo_transp() override;

    // Shows the carrier loaded in the shared object for a change: its name
    // cannot be edited, so OK updates that carrier.
    void cargoTransportista();

    void accept() override;

private:
    std::unique_ptr<Ui::Tnuevo_transp> ui;
    model::empresa_transportista &m_transportistas;
    const model::tipo_doc &m_tipos;
};

} // namespace norva::ui
