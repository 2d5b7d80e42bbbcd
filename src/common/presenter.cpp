/*
 * Carries the program's messages to the presenter held in one process-wide slot. The free
 * functions look it up at each call, so a newly installed presenter takes effect with the next
 * message. ShowSystemError() also sorts errors: a told DbError goes out as a plain error, anything
 * else as a system error.
 */
#include "presenter.h"

#include "db/db_error.h"
#include "slot.h"

#include <QStringList>

#include <cstdio>

namespace norva::common {

namespace {

// Used until the program installs its message boxes: a run without a window
// (a tool, a test) writes the texts to stderr and never blocks on a question.
class StderrPresenter : public MessagePresenter
{
public:
    void showError(const QString &msg) override { write(QStringLiteral("Error"), msg); }
    void showInfo(const QString &msg) override { write(QStringLiteral("Información"), msg); }
    bool askConfirm(const QString &msg) override
    {
        write(QStringLiteral("Confirmación"), msg);
        // Nobody can answer here, so the answer is no and the confirmed action does not run.
        return false;
    }
    void showSystemError(const QString &form, const QString &description,
                         const QString &errorText, const QString &other) override
    {
        write(QStringLiteral("Error de sistema"),
              systemErrorText(form, description, errorText, other));
    }

private:
    static void write(const QString &kind, const QString &msg)
    {
        const QByteArray line = (kind + QStringLiteral(": ") + msg + u'\n').toLocal8Bit();
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
    }
};

Slot<MessagePresenter, StderrPresenter> &presenterSlot()
{
    // Built at first use, so messages shown during static initialisation find it ready.
    static Slot<MessagePresenter, StderrPresenter> slot;
    return slot;
}

} // namespace

std::shared_ptr<MessagePresenter> setPresenter(std::shared_ptr<MessagePresenter> presenter)
{
    return presenterSlot().set(std::move(presenter));
}

MessagePresenter &presenter()
{
    return presenterSlot().get();
}

void ShowError(const QString &msg)
{
    presenter().showError(msg);
}

void ShowInfo(const QString &msg)
{
    presenter().showInfo(msg);
}

bool AskConfirm(const QString &msg)
{
    return presenter().askConfirm(msg);
}

void ShowSystemError(const QString &form, const QString &description,
                     const std::exception *error, const QString &other)
{
    // The cast of a null error gives null, so a call without an error goes on to the system error.
    // For a told error form, description and other are dropped.
    if (const auto *db = dynamic_cast<const DbError *>(error); db && db->isTold()) {
        ShowError(db->message());
        return;
    }
    const QString errorText = error ? QString::fromUtf8(error->what()) : QString();
    presenter().showSystemError(form, description, errorText, other);
}

QString systemErrorText(const QString &form, const QString &description,
                        const QString &errorText, const QString &other)
{
    // With an error there are five lines: form, description, error, a blank one, other data.
    // Without one the error line is left out and four remain.
    QStringList lines{QStringLiteral("Formulario: ") + form,
                      QStringLiteral("Descripción: ") + description};
    if (!errorText.isEmpty())
        lines << QStringLiteral("Error: ") + errorText;
    lines << QString() << QStringLiteral("Otros Datos: ") + other;
    return lines.join(u'\n');
}

} // namespace norva::common
