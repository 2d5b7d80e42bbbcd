#pragma once

#include <QString>

#include <exception>
#include <memory>

namespace norva::common {

// Every message the program shows goes through one presenter: the program installs
// Qt message boxes, tests install a recorder that scripts the answers.
class MessagePresenter
{
public:
    virtual ~MessagePresenter() = default;

    virtual void showError(const QString &msg) = 0;
    virtual void showInfo(const QString &msg) = 0;
    virtual bool askConfirm(const QString &msg) = 0;
    // errorText is empty when no error is given.
    virtual void showSystemError(const QString &form, const QString &description,
                                 const QString &errorText, const QString &other) = 0;
};

// Installs the presenter for the whole process and returns the previous one.
std::shared_ptr<MessagePresenter> setPresenter(std::shared_ptr<MessagePresenter> presenter);
MessagePresenter &presenter();

void ShowError(const QString &msg);
void ShowInfo(const QString &msg);
bool AskConfirm(const QString &msg);
// An error already told in the program's words (a DbError of another
// workstation's hold) is no fault of the program: it shows as those words
// alone, through ShowError.
void ShowSystemError(const QString &form, const QString &description,
                     const std::exception *error, const QString &other);

// The lines of the system-error window, in order.
QString systemErrorText(const QString &form, const QString &description,
                        const QString &errorText, const QString &other);

} // namespace norva::common
