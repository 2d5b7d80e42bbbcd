#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class Tds_frmcontenedor;
}

namespace norva::ui {

struct ObjetosCompartidos;

// A container of the current DS: its number with check digit, its size and
// four seals. The opener fills the controls of an existing container (and
// disables edtnumero) and reads them after OK; the dialog writes nothing.
class Tds_frmcontenedor : public QDialog
{
    Q_OBJECT

public:
    explicit Tds_frmcontenedor(ObjetosCompartidos &objetos, QWidget *parent = nullptr);
    ~Tds_frmcontenedor() override;

    // The number as typed, each blank place a space: "ABCD-123456-7", and
    // "    -      - " when nothing is typed. text() drops the blanks.
    QString numero() const;

    // The checks of OK; a refusal keeps the dialog open.
    void accept() override;

    std::unique_ptr<Ui::Tds_frmcontenedor> ui;

private:
    ObjetosCompartidos &m_objetos;
};

} // namespace norva::ui
