#pragma once

#include <QDialog>

#include <memory>

class QLineEdit;

namespace Ui {
class Tconfiguracion;
}

namespace norva::model {
class config_ds;
}

namespace norva::exchange {
class TX509Certificate;
}

namespace norva::ui {

// The workstation's configuration: sender, place id and signing certificate
// (stored per RUC), the message folders and the notification mail. The
// certificates of the user's store are brought in and removed here too.
class Tconfiguracion : public QDialog
{
    Q_OBJECT

public:
    // config is the row edited; certificados lists the usable certificates.
    Tconfiguracion(model::config_ds &config, const exchange::TX509Certificate &certificados,
                   QWidget *parent = nullptr);
    ~Tconfiguracion() override;

    // Called before the dialog is shown: the usable certificates, the
    // configuration row, the mail and the certificate chosen for the RUC.
    void cargo_form();

    // "Importar...": a .p12 or .pfx file into the store, its pass phrase asked once.
    void importoCertificado();
    // "Quitar": the store's certificates of the chosen name, after a question.
    void quitoCertificado();

    // Stores everything; no check.
    void accept() override;

private:
    void cargoCertificados(const QString &elegido);
    void elijoCarpeta(QLineEdit *carpeta);

    std::unique_ptr<Ui::Tconfiguracion> ui;
    model::config_ds &m_config;
    const exchange::TX509Certificate &m_certificados;
};

} // namespace norva::ui
