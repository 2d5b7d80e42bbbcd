/*
 * Builds a mail from the fields of a TMailClient and hands it to the desktop's composer through a
 * replaceable, process-wide launcher. The constructor asks that launcher for the programs that
 * handle mailto: and for the default one, and picks an index from the two answers. Send needs an
 * index other than -1, then turns the fields into one xdg-email argument list. Any refused value
 * stops the mail with a message before the launcher is called.
 */
#include "mail_client.h"

#include "presenter.h"
#include "settings.h"
#include "slot.h"
#include "text_routines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

namespace norva::common {

namespace {

const QString mailtoHandler = QStringLiteral("x-scheme-handler/mailto");

// A function-local static is built on the first call, so the slot is ready however early a caller
// asks for it.
Slot<MailLauncher, XdgMailLauncher> &launcherSlot()
{
    static Slot<MailLauncher, XdgMailLauncher> slot;
    return slot;
}

// The first MimeType line decides. "MimeType=" has 9 characters, so
// "MimeType=text/html;x-scheme-handler/mailto;" is cut to its list and split into whole types; a
// type that merely contains the handler's name does not match.
bool handlesMailto(const QString &desktopFile)
{
    QFile file(desktopFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1String("MimeType=")))
            return line.mid(9).split(QLatin1Char(';')).contains(mailtoHandler);
    }
    return false;
}

// Listed files and the xdg-mime answer both pass through here, so "mailer.desktop" becomes
// "mailer" on either side and the constructor can find one in the other.
QString desktopId(QString fileName)
{
    if (fileName.endsWith(QLatin1String(".desktop")))
        fileName.chop(8);
    return fileName;
}

// xdg-email has no "--": a positional value starting with "-" is taken for an
// option and one starting with "mailto:" for a URI whose query adds fields.
bool acceptedAddress(const QString &address)
{
    return address.contains(QLatin1Char('@')) && !address.startsWith(QLatin1Char('-'))
        && !address.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
}

} // namespace

void TAttachments::AddAttachment(const QString &FileName, const QString &DisplayName)
{
    append({FileName, DisplayName.isEmpty() ? FileName : DisplayName});
}

void TRecipients::AddMail(const QString &Email, const QString &Name)
{
    if (Email.isEmpty())
        return;
    const QString email = TrimControls(Email);
    const QString name = TrimControls(Name);
    append({email, Name.isEmpty() ? email : name});
}

QStringList XdgMailLauncher::mailPrograms()
{
    QStringList programs;
    QSet<QString> seen;
    const QStringList folders =
        QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    for (const QString &folder : folders) {
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.desktop")},
                                                         QDir::Files, QDir::Name);
        for (const QString &file : files) {
            const QString id = desktopId(file);
            // The first folder holding an entry hides the later ones.
            if (seen.contains(id))
                continue;
            // Recorded before the mailto check: an entry that does not handle mailto: still hides
            // one with the same id in a later folder.
            seen.insert(id);
            if (handlesMailto(QDir(folder).filePath(file)))
                programs << id;
        }
    }
    return programs;
}

QString XdgMailLauncher::defaultMailProgram()
{
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), mailtoHandler});
    // Blocks the caller for up to 5 seconds; false also covers a program that could not be
    // started.
    if (!query.waitForFinished(5000) || query.exitStatus() != QProcess::NormalExit
        || query.exitCode() != 0) {
        query.kill();
        query.waitForFinished(1000);
        return {};
    }
    // The line end has to go before desktopId looks for the suffix, or ".desktop" would not be at
    // the end.
    return desktopId(QString::fromUtf8(query.readAllStandardOutput()).trimmed());
}

bool XdgMailLauncher::startEmail(const QStringList &arguments)
{
    // No shell is involved, so blanks and quotes in a subject stay within their argument. True
    // tells only that the process started, not that a mail was sent.
    return QProcess::startDetached(QStringLiteral("xdg-email"), arguments);
}

std::shared_ptr<MailLauncher> setMailLauncher(std::shared_ptr<MailLauncher> launcher)
{
    return launcherSlot().set(std::move(launcher));
}

MailLauncher &mailLauncher()
{
    return launcherSlot().get();
}

QString ReadDefaultMailClient(const QString &)
{
    return mailLauncher().defaultMailProgram();
}

void WriteMailSetting(const QString &name, const QString &value)
{
    WriteUserSetting(name, value);
}

TMailClient::TMailClient()
    : FMailClients(mailLauncher().mailPrograms())
{
    // An empty or unlisted default gives -1 and falls back to the first program; -1 remains only
    // when the list is empty.
    fClientIndex = FMailClients.indexOf(ReadDefaultMailClient(QStringLiteral("MailClient")));
    if (fClientIndex < 0 && !FMailClients.isEmpty())
        fClientIndex = 0;
}

void TMailClient::ChooseClient(int index)
{
    // An index outside the list, such as -1 for no selection, leaves both the current and the
    // stored choice as they were.
    if (index < 0 || index >= FMailClients.size())
        return;
    fClientIndex = index;
    WriteMailSetting(QStringLiteral("MailClient"), FMailClients.at(index));
}

void TMailClient::Clear()
{
    fAttachments.clear();
    fBody.clear();
    fTo.clear();
    fCC.clear();
    fBCC.clear();
}

EmailArguments TMailClient::xdgEmailArguments() const
{
    // Qt hands arguments over in UTF-8; without --utf8 xdg-email would convert
    // them from the locale's encoding once more.
    EmailArguments result;
    QStringList &args = result.arguments;
    args << QStringLiteral("--utf8");
    // xdg-email refuses an empty option value.
    if (!fSubject.isEmpty())
        args << QStringLiteral("--subject") << fSubject;
    // Lines "a", "", "b" become "a\n\nb"; a single empty line joins to an empty text and the
    // option is left out.
    const QString body = fBody.join(QLatin1Char('\n'));
    if (!body.isEmpty())
        args << QStringLiteral("--body") << body;

    // The option is repeated before each address. Refused ones are collected instead of ending the
    // loop, so Send can name them all at once.
    const auto addCopies = [&](const TRecipients &recipients, const QString &option) {
        for (const TRecipient &r : recipients) {
            if (acceptedAddress(r.email))
                args << option << r.email;
            else
                result.refused << r.email;
        }
    };
    addCopies(fCC, QStringLiteral("--cc"));
    addCopies(fBCC, QStringLiteral("--bcc"));

    for (const TAttachment &a : fAttachments) {
        // An absolute path never starts with "-", which xdg-email's readlink would
        // take for an option.
        const QFileInfo info(a.FileName);
        // Missing files and folders are refused; a relative path is resolved against the current
        // directory.
        if (!a.FileName.isEmpty() && info.isFile())
            args << QStringLiteral("--attach") << info.absoluteFilePath();
        else
            result.refused << a.FileName;
    }

    // These go last, as positional values without an option in front.
    for (const TRecipient &r : fTo) {
        if (acceptedAddress(r.email))
            args << r.email;
        else
            result.refused << r.email;
    }
    return result;
}

bool TMailClient::Send()
{
    if (fClientIndex == -1) {
        ShowError(QStringLiteral(
            "Falta definir el cliente de correo a utilizar (Outlook, Hotmail, Thunderbird, etc)"));
        return false;
    }
    const EmailArguments email = xdgEmailArguments();
    if (!email.refused.isEmpty()) {
        ShowError(QStringLiteral("Dirección o archivo adjunto no válido: ")
                  + email.refused.join(QStringLiteral(", ")));
        return false;
    }
    return mailLauncher().startEmail(email.arguments);
}

} // namespace norva::common
