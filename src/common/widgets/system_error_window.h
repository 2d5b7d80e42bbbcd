#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace norva::common {

// Where a failure happened and its details, in a read-only text box that
// scrolls both ways so a long SQL text never grows the window.
class SystemErrorWindow : public QDialog
{
    Q_OBJECT

public:
    SystemErrorWindow(const QString &form, const QString &description, const QString &errorText,
                      const QString &other, QWidget *parent = nullptr);

    // Shows the window modally and releases it when the user closes it.
    static void showModal(const QString &form, const QString &description,
                          const QString &errorText, const QString &other);

private:
    QPlainTextEdit *m_text = nullptr;
};

} // namespace norva::common
