#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class Tnuevo_consign;
}

namespace norva::model {
class consignatario;
class tipo_doc;
}

namespace norva::ui {

// A new consignee. OK refuses a name already stored and stores the consignee
// through the shared object.
class Tnuevo_consign : public QDialog
{
    Q_OBJECT

public:
    // consignatarios takes what OK stores; tipos names the documents.
    Tnuevo_consign(model::consignatario &consignatarios, const model::tipo_doc &tipos, QWidget *parent = nullptr);
    ~Tnuevo_consign() override;

    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::Tnuevo_consign> ui;
    model::consignatario &m_consignatarios;
    const model::tipo_doc &m_tipos;
    bool m_mostrado = false;
};

} // namespace norva::ui
