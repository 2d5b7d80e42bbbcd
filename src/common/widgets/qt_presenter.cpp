/*
 * Shows messages and questions in modal Qt boxes, with errors, information and confirmations
 * passing through one helper and system errors going to their own window; a call returns once the
 * user has closed what it opened.
 */
#include "qt_presenter.h"

#include "system_error_window.h"

#include <QApplication>
#include <QMessageBox>

namespace norva::common {

namespace {

int showBox(QMessageBox::Icon icon, const QString &caption, const QString &msg,
            QMessageBox::StandardButtons buttons, QMessageBox::StandardButton escape)
{
    // The active window becomes the parent, so the box stays above it; activeWindow() is null when
    // none has the focus, and the box then stands alone.
    QMessageBox box(icon, caption, msg, buttons, QApplication::activeWindow());
    // Texts come finished from the callers and may quote server answers or SQL.
    box.setTextFormat(Qt::PlainText);
    box.setEscapeButton(escape);
    // exec() gives the pressed button's StandardButton value, which askConfirm compares with Ok.
    return box.exec();
}

} // namespace

void QtPresenter::showError(const QString &msg)
{
    showBox(QMessageBox::Critical, QStringLiteral("Error"), msg, QMessageBox::Ok, QMessageBox::Ok);
}

void QtPresenter::showInfo(const QString &msg)
{
    showBox(QMessageBox::Information, QStringLiteral("Información"), msg, QMessageBox::Ok,
            QMessageBox::Ok);
}

bool QtPresenter::askConfirm(const QString &msg)
{
    // Escape and the close button give No.
    return showBox(QMessageBox::Question, QStringLiteral("Confirmación"), msg,
                   QMessageBox::Ok | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Ok;
}

void QtPresenter::showSystemError(const QString &form, const QString &description,
                                  const QString &errorText, const QString &other)
{
    SystemErrorWindow::showModal(form, description, errorText, other);
}

} // namespace norva::common
