#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class Tacerca_norva;
}

namespace norva::ui {

// The about box: the program's version and the maker's web address, which
// opens once per activation of the box, and only when it is an http or https address.
class Tacerca_norva : public QDialog
{
    Q_OBJECT

public:
    explicit Tacerca_norva(QWidget *parent = nullptr);
    ~Tacerca_norva() override;

    // Shows the version, offers the web address and turns on the decimal comma
    // of the controls; runs whenever the box becomes active.
    void FormActivate();
    // Opens the web address when it is offered, then stops offering it.
    void Label6Click();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    std::unique_ptr<Ui::Tacerca_norva> ui;
    QString m_direccion;
    bool m_ofrecida = false;
};

} // namespace norva::ui
