/*
 * Edits the workstation's configuration, which lives in three places: the shared config_ds row,
 * the VAN entries of NORVA.INI and a per-user value that holds the certificate's name under a key
 * built from the RUC. The constructor fills the INI fields, cargo_form the row and the certificate
 * list, so cargo_form has to run before the dialog is shown. Importing and removing certificates
 * act on the store at once, whichever button closes the dialog later; the rest is written in
 * accept, the row first.
 */
#include "tconfiguracion.h"

#include "master_checks.h"
#include "ui_tconfiguracion.h"

#include <common/desktop_services.h>
#include <common/presenter.h>
#include <common/settings.h>
#include <exchange/certificate_store.h>
#include <exchange/exchange_errors.h>
#include <exchange/x509_certificate.h>
#include <model/config_ds.h>
#include <model/tablas.h>
#include <ui/guardo.h>
#include <ui/modal_runner.h>
#include <ui/muestro_rechazo.h>

#include <QFileDialog>
#include <QFileInfo>
#include <QSignalBlocker>

namespace norva::ui {

namespace {

// The reads in the constructor and the writes in accept share these names. Changing one moves both
// sides together, but values already stored under the old name are no longer found.
const QString norvaIni = QStringLiteral("NORVA.INI");
const QString van = QStringLiteral("VAN");
const QString salida = QStringLiteral("SALIDA");
const QString entrada = QStringLiteral("ENTRADA");
const QString temporalClave = QStringLiteral("TEMPORAL");
const QString correo = QStringLiteral("CORREO");

} // namespace

using model::tablas::ancho;

Tconfiguracion::Tconfiguracion(model::config_ds &config, const exchange::TX509Certificate &certificados,
                               QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Tconfiguracion>())
    , m_config(config)
    , m_certificados(certificados)
{
    ui->setupUi(this);
    // The name fills the declarant of every DS: it is kept to that column.
    ui->nombre->setMaxLength(ancho(model::tablas::ds000001, "NombreDcl"));
    ui->ruc->setMaxLength(ancho(model::tablas::configds, "ruc"));
    ui->idlugar->setMaxLength(ancho(model::tablas::configds, "idlugar"));

    ui->envio->setText(common::ReadIniSetting(norvaIni, van, salida));
    ui->recep->setText(common::ReadIniSetting(norvaIni, van, entrada));
    ui->temporal->setText(common::ReadIniSetting(norvaIni, van, temporalClave));
    ui->txtCorreo->setText(common::ReadIniSetting(norvaIni, van, correo));

    connect(ui->SpeedButton1, &QPushButton::clicked, this, [this] { elijoCarpeta(ui->envio); });
    connect(ui->SpeedButton2, &QPushButton::clicked, this, [this] { elijoCarpeta(ui->recep); });
    connect(ui->SpeedButton3, &QPushButton::clicked, this, [this] { elijoCarpeta(ui->temporal); });
    connect(ui->importar, &QPushButton::clicked, this, &Tconfiguracion::importoCertificado);
    connect(ui->quitar, &QPushButton::clicked, this, &Tconfiguracion::quitoCertificado);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &Tconfiguracion::accept);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &Tconfiguracion::reject);
}

Tconfiguracion::~Tconfiguracion() = default;

void Tconfiguracion::cargo_form()
{
    model::config_ds &config = m_config;
    // Has to come first: the controls copy the row's fields, and the RUC just loaded decides which
    // certificate value is read below.
    config.cargo();
    ui->ruc->setText(config.ruc);
    ui->nombre->setText(config.nombre);
    ui->idlugar->setText(config.idlugar);
    ui->txtCorreo->setText(common::ReadIniSetting(norvaIni, van, correo));
    cargoCertificados(common::ReadUserSetting(master::claveCertificado(config.ruc)));
}

// Refills the list and selects elegido by its text. An empty name, or one the list does not offer,
// ends with index -1, which importoCertificado and quitoCertificado test for.
void Tconfiguracion::cargoCertificados(const QString &elegido)
{
    const QSignalBlocker bloqueo(ui->certificados);
    ui->certificados->clear();
    // A certificate without a name cannot be chosen: an empty name finds none.
    for (const QString &nombre : m_certificados.cargo_combo_certificados(true, true))
        if (!nombre.isEmpty())
            ui->certificados->addItem(nombre);
    // Adding the first item to an empty combo box makes it current, so the index is set explicitly
    // even when nothing is to be chosen.
    ui->certificados->setCurrentIndex(elegido.isEmpty() ? -1 : ui->certificados->findText(elegido));
}

void Tconfiguracion::elijoCarpeta(QLineEdit *carpeta)
{
    QFileDialog d(this, QStringLiteral("Busco Directorio"), carpeta->text());
    d.setObjectName(QStringLiteral("Tbusco_dir"));
    d.setFileMode(QFileDialog::Directory);
    d.setOption(QFileDialog::ShowDirsOnly);
    d.setOption(QFileDialog::DontUseNativeDialog);
    // Cancelling leaves the edit's text as it was.
    if (runModal(d) == QDialog::Accepted && !d.selectedFiles().isEmpty())
        carpeta->setText(d.selectedFiles().constFirst());
}

void Tconfiguracion::importoCertificado()
{
    QFileDialog d(this, QStringLiteral("Importar Certificado"));
    d.setObjectName(QStringLiteral("abro_certificado"));
    d.setFileMode(QFileDialog::ExistingFile);
    d.setNameFilter(QStringLiteral("Certificados (*.p12 *.pfx)"));
    d.setOption(QFileDialog::DontUseNativeDialog);
    if (runModal(d) != QDialog::Accepted || d.selectedFiles().isEmpty())
        return;
    const QString archivo = d.selectedFiles().constFirst();
    const std::optional<QString> clave =
        common::passPhrasePrompt().askPassPhrase(QFileInfo(archivo).fileName(), QString());
    // No value ends the import here, whereas an empty pass phrase is still tried on the file.
    if (!clave)
        return;
    try {
        const exchange::StoredCertificate importado =
            exchange::CertificateStore().importPkcs12(archivo, *clave, exchange::CertificateStore::Expired::Refuse);
        // The list may not offer the imported certificate, since it holds what
        // cargo_combo_certificados returns. The earlier choice is then selected again: with A
        // chosen and an imported B that is not listed, the first refill ends at -1 and the second
        // goes back to A.
        const QString elegido = ui->certificados->currentText();
        cargoCertificados(importado.commonName());
        if (ui->certificados->currentIndex() < 0)
            cargoCertificados(elegido);
        common::ShowInfo(QStringLiteral("Certificado importado: ") + importado.commonName());
    } catch (const exchange::CertificateError &e) {
        common::ShowError(master::mensajeImportacion(e));
    }
}

void Tconfiguracion::quitoCertificado()
{
    const QString nombre = ui->certificados->currentText();
    if (muestroRechazo(*this, master::controloCertificado(ui->certificados->currentIndex() >= 0)))
        return;
    if (!common::AskConfirm(QStringLiteral("Seguro quiere quitar el certificado ") + nombre))
        return;
    exchange::CertificateStore store;
    try {
        // Removal goes by common name, so certificates that share it are removed together. An
        // exception ends the loop, and those removed before it stay removed.
        for (const exchange::StoredCertificate &c : store.certificates())
            if (c.commonName() == nombre)
                store.remove(c);
    } catch (const exchange::CertificateError &e) {
        common::ShowError(QStringLiteral("No se pudo quitar el certificado: ") + QString::fromUtf8(e.what()));
    }
    // Runs after a failure too, so the list reflects what is left. Nothing is selected afterwards,
    // and an OK in that state stores an empty certificate name for the RUC.
    cargoCertificados(QString());
}

void Tconfiguracion::accept()
{
    model::config_ds &config = m_config;
    config.ruc = ui->ruc->text();
    config.nombre = ui->nombre->text();
    config.idlugar = ui->idlugar->text();
    // A failed save keeps the dialog open and returns before the INI and per-user values are
    // touched, so these are written only after the row is stored.
    if (!guardo([&] { config.salvo(); }))
        return;
    common::WriteIniSetting(norvaIni, van, salida, ui->envio->text());
    common::WriteIniSetting(norvaIni, van, entrada, ui->recep->text());
    common::WriteIniSetting(norvaIni, van, temporalClave, ui->temporal->text());
    common::WriteIniSetting(norvaIni, van, correo, ui->txtCorreo->text());
    // The key comes from the RUC just typed, not from the one loaded: after changing it from A to
    // B, the choice is stored under B's key.
    common::WriteUserSetting(master::claveCertificado(config.ruc), ui->certificados->currentText());
    QDialog::accept();
}

} // namespace norva::ui
