#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class TformValidarUsuario;
}

namespace norva::ui {

// True when usuario and password are the database account of the program's
// connections (USER and PASS of section CONEXION). An account with no user or
// no password opens nothing. Both fields are always compared, in a time that
// does not depend on where they differ.
bool accesoSqlPermitido(const QString &usuario, const QString &password);

// Asks for a user name and password before a command meant for the database's
// administrator.
class TformValidarUsuario : public QDialog
{
    Q_OBJECT

public:
    explicit TformValidarUsuario(QWidget *parent = nullptr);
    ~TformValidarUsuario() override;

    QString usuario() const;
    QString password() const;

private:
    std::unique_ptr<Ui::TformValidarUsuario> ui;
};

} // namespace norva::ui
