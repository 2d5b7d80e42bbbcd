#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class Taso_cont_lineas;
}

namespace norva::model {
class ds_cabezal;
}

namespace norva::ui {

// Read-only view of the associations of the current DS for one container:
// every association is listed, those that link the container marked.
class Taso_cont_lineas : public QDialog
{
    Q_OBJECT

public:
    explicit Taso_cont_lineas(const model::ds_cabezal &ds, QWidget *parent = nullptr);
    ~Taso_cont_lineas() override;

    // Lists the associations for container num; empty when num is not a container of the DS.
    void cargo_form(const QString &num);

private:
    std::unique_ptr<Ui::Taso_cont_lineas> ui;
    const model::ds_cabezal &m_ds;
};

} // namespace norva::ui
