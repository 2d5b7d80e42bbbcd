#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class TPido_nombre;
}

namespace norva::model {
class empresa_transportista;
}

namespace norva::ui {

// Picks a stored carrier by name, for a change or a deletion.
class TPido_nombre : public QDialog
{
    Q_OBJECT

public:
    // transportistas offers the names.
    explicit TPido_nombre(const model::empresa_transportista &transportistas, QWidget *parent = nullptr);
    ~TPido_nombre() override;

    // The chosen name; empty when none is chosen.
    QString nombre() const;

    void accept() override;

private:
    std::unique_ptr<Ui::TPido_nombre> ui;
};

} // namespace norva::ui
