/*
 * Compares a typed account with the one in the settings, and supplies the dialog that collects it.
 * The dialog checks nothing itself: its button only accepts, and the caller then reads usuario and
 * password and hands them to accesoSqlPermitido. That function reads the settings on each call, so
 * no copy of the account is kept here.
 */
#include "validar_usuario.h"

#include "ui_validar_usuario.h"

#include <common/settings.h>

#include <QByteArray>
#include <QCryptographicHash>

namespace norva::ui {

namespace {

// Digests of equal length, compared without an early exit: the time taken
// says nothing about how much of a typed text was right.
bool mismoTexto(const QString &tecleado, const QString &esperado)
{
    // SHA-256 gives 32 bytes for a text of any length, so the loop makes 32 rounds and b[i] stays
    // in range.
    const QByteArray a = QCryptographicHash::hash(tecleado.toUtf8(), QCryptographicHash::Sha256);
    const QByteArray b = QCryptographicHash::hash(esperado.toUtf8(), QCryptographicHash::Sha256);
    // Gathers every differing bit; it ends at zero only when all the bytes match.
    unsigned char diferencia = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diferencia |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diferencia == 0;
}

} // namespace

bool accesoSqlPermitido(const QString &usuario, const QString &password)
{
    const QString cuenta = QStringLiteral("CONEXION");
    const QString usuarioBase = common::ReadIniSetting(QString(), cuenta, QStringLiteral("USER"));
    const QString passwordBase = common::ReadIniSetting(QString(), cuenta, QStringLiteral("PASS"));
    // Both comparisons run whatever the first one answers.
    const bool mismoUsuario = mismoTexto(usuario, usuarioBase);
    const bool mismoPassword = mismoTexto(password, passwordBase);
    // The single & takes two values already computed, so neither comparison is skipped.
    return !usuarioBase.isEmpty() && !passwordBase.isEmpty() && (mismoUsuario & mismoPassword);
}

TformValidarUsuario::TformValidarUsuario(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::TformValidarUsuario>())
{
    ui->setupUi(this);
    setFixedSize(227, 100);
    connect(ui->btnAceptar, &QPushButton::clicked, this, &QDialog::accept);
}

TformValidarUsuario::~TformValidarUsuario() = default;

QString TformValidarUsuario::usuario() const
{
    return ui->txtUsuario->text();
}

QString TformValidarUsuario::password() const
{
    return ui->txtPasword->text();
}

} // namespace norva::ui
