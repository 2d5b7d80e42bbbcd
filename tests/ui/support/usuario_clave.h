#pragma once

#include "support/modal_driver.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QList>
#include <QStringList>
#include <QTest>

#include <optional>

namespace norva::test {

// A user at the program's pass-phrase window, one prompt after another: types
// each answer and presses Enter, or presses Escape for std::nullopt. Records
// what each prompt said. Arm it before the command that asks; it must live
// until every answer is given.
class UsuarioClave
{
public:
    explicit UsuarioClave(QList<std::optional<QString>> respuestas) : m_respuestas(std::move(respuestas)) {}

    void atiendo()
    {
        if (m_respuestas.isEmpty())
            return;
        whenModal([this](QWidget *modal) {
            auto *prompt = qobject_cast<QInputDialog *>(modal);
            QLineEdit *clave = prompt ? prompt->findChild<QLineEdit *>() : nullptr;
            if (!clave) {
                // Not the prompt: closed, so that the command stops where the test sees it.
                modal->close();
                return;
            }
            textos << prompt->labelText();
            const std::optional<QString> respuesta = m_respuestas.takeFirst();
            atiendo();
            if (respuesta) {
                QTest::keyClicks(clave, *respuesta);
                QTest::keyClick(clave, Qt::Key_Return);
            } else {
                QTest::keyClick(clave, Qt::Key_Escape);
            }
        });
    }

    // Answers not given: prompts that never came.
    int pendientes() const { return int(m_respuestas.size()); }

    QStringList textos;

private:
    QList<std::optional<QString>> m_respuestas;
};

} // namespace norva::test
