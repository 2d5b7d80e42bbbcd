#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class Tlugar;
}

namespace norva::model {
class lugares;
}

namespace norva::ui {

// A user reference for a place chosen by country and place name. After OK
// codigo holds the reference typed, which the callers select in their place lists.
class Tlugar : public QDialog
{
    Q_OBJECT

public:
    // lugares offers the countries and places and takes the new reference.
    explicit Tlugar(model::lugares &lugares, QWidget *parent = nullptr);
    ~Tlugar() override;

    // What codigo holds.
    QString codigo() const;

    // The places of the chosen country.
    void paisChange();
    // The code the user sees for the chosen place.
    void lugaresChange();
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::Tlugar> ui;
    model::lugares &m_lugares;
    bool m_mostrado = false;
};

} // namespace norva::ui
