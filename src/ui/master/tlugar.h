#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class Tlugar;
}

namespace norva::ui {

struct ObjetosCompartidos;

// A user reference for a place chosen by country and place name. After OK
// codigo holds the reference typed, which the callers select in their place lists.
class Tlugar : public QDialog
{
    Q_OBJECT

public:
    explicit Tlugar(ObjetosCompartidos &objetos, QWidget *parent = nullptr);
    ~Tlugar() override;

    // What codigo holds.
    QString codigo() const;

    // The places of the chosen country.
    void paisChange();
    // The code the user sees for the chosen place.
    void lugaresChange();
    void accept() override;

    std::unique_ptr<Ui::Tlugar> ui;

protected:
    void showEvent(QShowEvent *event) override;

private:
    ObjetosCompartidos &m_objetos;
    bool m_mostrado = false;
};

} // namespace norva::ui
