#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace norva::common {

struct TAttachment
{
    QString FileName;
    QString DisplayName;
};

class TAttachments : public QList<TAttachment>
{
public:
    // An empty display name becomes the file name.
    void AddAttachment(const QString &FileName, const QString &DisplayName);
};

struct TRecipient
{
    QString email;
    QString Name;
};

class TRecipients : public QList<TRecipient>
{
public:
    // Ignores an empty address; the name defaults to the address.
    void AddMail(const QString &Email, const QString &Name);
};

// The desktop's mail programs and the hand-over to the user's composer.
class MailLauncher
{
public:
    virtual ~MailLauncher() = default;
    virtual QStringList mailPrograms() = 0;
    // Empty when the user has none.
    virtual QString defaultMailProgram() = 0;
    // True when the composer was started; the user sends from there.
    virtual bool startEmail(const QStringList &arguments) = 0;
};

// Programs are the desktop entries that handle mailto:, the default is what
// xdg-mime answers, and the mail goes to xdg-email with an argument list.
class XdgMailLauncher : public MailLauncher
{
public:
    QStringList mailPrograms() override;
    QString defaultMailProgram() override;
    bool startEmail(const QStringList &arguments) override;
};

// Process-wide launcher; nullptr goes back to xdg-email. Returns the previous one.
std::shared_ptr<MailLauncher> setMailLauncher(std::shared_ptr<MailLauncher> launcher);
MailLauncher &mailLauncher();

// The user's default mail program; name does not take part.
QString ReadDefaultMailClient(const QString &name);
void WriteMailSetting(const QString &name, const QString &value);

// The xdg-email arguments of one mail, or the values it refuses.
struct EmailArguments
{
    QStringList arguments;
    // Addresses that xdg-email would read as options or mailto: URIs, and
    // attachments that are not readable files.
    QStringList refused;
};

class TMailClient
{
public:
    TMailClient();

    QString Subject() const { return fSubject; }
    void setSubject(const QString &subject) { fSubject = subject; }
    QStringList &Body() { return fBody; }
    const QStringList &Body() const { return fBody; }
    TAttachments &AttachmentFiles() { return fAttachments; }
    TRecipients &MailTo() { return fTo; }
    TRecipients &MailCC() { return fCC; }
    TRecipients &MailBCC() { return fBCC; }

    const QStringList &MailClients() const { return FMailClients; }
    int ClientIndex() const { return fClientIndex; }
    // What choosing a program in the combo box does: keeps and stores the choice.
    void ChooseClient(int index);

    // Empties attachments, body and recipients; the subject stays.
    void Clear();

    EmailArguments xdgEmailArguments() const;
    // Opens the mail in the user's composer; false when nothing was handed over.
    bool Send();

private:
    QString fSubject;
    QStringList fBody;
    int fClientIndex = -1;
    QStringList FMailClients;
    TAttachments fAttachments;
    TRecipients fTo;
    TRecipients fCC;
    TRecipients fBCC;
};

} // namespace norva::common
