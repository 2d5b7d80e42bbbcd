#pragma once

#include <QDialog>

#include <memory>

class QLineEdit;

namespace Ui {
class Tconfiguracion;
}

namespace norva::ui {

struct ObjetosCompartidos;

// The workstation's configuration: sender, place id and signing certificate
// (stored per RUC), the message folders and the notification mail. The
// certificates of the user's store are brought in and removed here too.
class Tconfiguracion : public QDialog
{
    Q_OBJECT

public:
    explicit Tconfiguracion(ObjetosCompartidos &objetos, QWidget *parent = nullptr);
    ~Tconfiguracion() override;

    // Called before the dialog is shown: the usable certificates, the
    // configuration row, the mail and the certificate chosen for the RUC.
    void cargo_form();

    // "Importar...": a .p12 or .pfx file into the store, its pass phrase asked once.
    void importo_certificado();
    // "Quitar": the store's certificates of the chosen name, after a question.
    void quito_certificado();

    // Stores everything; no check.
    void accept() override;

    std::unique_ptr<Ui::Tconfiguracion> ui;

private:
    void cargo_certificados(const QString &elegido);
    void elijo_carpeta(QLineEdit *carpeta);

    ObjetosCompartidos &m_objetos;
};

} // namespace norva::ui
