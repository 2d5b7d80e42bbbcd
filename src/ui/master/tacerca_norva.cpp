/*
 * Shows the version and a web address that can be followed once per activation. The address is
 * read at construction; each show or activation runs FormActivate, which decides whether it
 * becomes a link and records that in m_ofrecida. Label6Click uses up the flag, and coming back to
 * the window sets it again.
 */
#include "tacerca_norva.h"

#include "master_checks.h"
#include "ui_tacerca_norva.h"

#include <common/desktop_services.h>
#include <common/settings.h>

#include <QApplication>
#include <QEvent>
#include <QStyle>

namespace norva::ui {

Tacerca_norva::Tacerca_norva(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Tacerca_norva>())
    , m_direccion(master::direccionWeb())
{
    ui->setupUi(this);
    ui->Image1->setPixmap(QApplication::windowIcon().isNull()
                              ? style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48)
                              : QApplication::windowIcon().pixmap(48, 48));
    ui->Label6->setAccessibleName(QStringLiteral("Sitio web"));
    connect(ui->Label6, &QLabel::linkActivated, this, &Tacerca_norva::Label6Click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &Tacerca_norva::accept);
}

Tacerca_norva::~Tacerca_norva() = default;

void Tacerca_norva::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void Tacerca_norva::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // ActivationChange also arrives when the window loses activation; isActiveWindow lets through
    // the gain alone.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void Tacerca_norva::FormActivate()
{
    ui->Label5->setText(QStringLiteral("Version ") + common::ProgramVersion(4));
    // Only an http or https address is offered as a link; anything else is plain text.
    m_ofrecida = master::esDireccionWeb(m_direccion);
    // Removes the black that an earlier click left on the label.
    ui->Label6->setStyleSheet(QString());
    if (m_ofrecida) {
        ui->Label6->setTextFormat(Qt::RichText);
        ui->Label6->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        // Both copies are escaped because the label parses markup, where a quote in the address
        // would end the href early. The two-argument arg fills both places in one pass, so a %2
        // inside the address is not taken for a placeholder.
        ui->Label6->setText(QStringLiteral("<a href=\"%1\" style=\"color: green;\">%2</a>")
                                .arg(m_direccion.toHtmlEscaped(), m_direccion.toHtmlEscaped()));
    } else {
        ui->Label6->setTextFormat(Qt::PlainText);
        ui->Label6->setTextInteractionFlags(Qt::NoTextInteraction);
        ui->Label6->setText(m_direccion);
    }
    master::usoComaDecimal();
}

void Tacerca_norva::Label6Click()
{
    if (!m_ofrecida)
        return;
    // Cleared before the opener is called, so another click finds nothing offered until
    // FormActivate runs again.
    m_ofrecida = false;
    common::desktopOpener().open(m_direccion.trimmed());
    ui->Label6->setTextFormat(Qt::PlainText);
    ui->Label6->setTextInteractionFlags(Qt::NoTextInteraction);
    ui->Label6->setStyleSheet(QStringLiteral("color: black;"));
    ui->Label6->setText(m_direccion);
}

} // namespace norva::ui
