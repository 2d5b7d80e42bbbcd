/*
 * Builds a dialog around the text that systemErrorText makes of the four parts, with a close
 * button below it, and runs it until the user closes it; the static showModal does both steps.
 */
#include "system_error_window.h"

#include <common/presenter.h>

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace norva::common {

SystemErrorWindow::SystemErrorWindow(const QString &form, const QString &description,
                                     const QString &errorText, const QString &other,
                                     QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SystemErrorWindow"));
    setWindowTitle(QStringLiteral("Error de sistema"));

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("textBox"));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Set as plain text, so markup characters in an error or a query show as written.
    m_text->setPlainText(systemErrorText(form, description, errorText, other));

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("bottomPanel"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto *closeButton = new QPushButton(QStringLiteral("Cerrar"), panel);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setDefault(true);
    // Escape ends the dialog through reject instead; showModal ignores the result, so both ways
    // are equal.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    auto *panelLayout = new QHBoxLayout(panel);
    panelLayout->addStretch();
    panelLayout->addWidget(closeButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch of 1 gives the text box the height gained on resizing; the panel keeps its own.
    layout->addWidget(m_text, 1);
    layout->addWidget(panel);

    resize(612, 335);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // size() already holds the resize above. On a 1920x1080 area at 0,0 the centre is 959,539,
        // and the 612x335 frame gets its corner at 654,372.
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void SystemErrorWindow::showModal(const QString &form, const QString &description,
                                  const QString &errorText, const QString &other)
{
    SystemErrorWindow window(form, description, errorText, other);
    window.exec();
}

} // namespace norva::common
