/*
 * Checks how TMailClient turns a message into an argument list for starting the user's mail
 * composer, which program it picks, and what it does when it can't send. Most tests install a
 * RecordingLauncher through ScopedLauncher, so that Send() records its arguments and no composer
 * opens. Recipients, body and attachments are collected first and judged only when the arguments
 * are built; entries that fail are listed as refused. The last test uses the real XdgMailLauncher
 * and looks for mail programs among desktop entries that it writes itself.
 */
#include <common/mail_client.h>
#include <common/settings.h>

#include "support/recording_presenter.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

using namespace norva::common;
using norva::test::PresenterCall;

namespace {

// Starts nothing. Tests set the installed programs, the default and the answer, then read the
// recorded calls back from it.
class RecordingLauncher : public MailLauncher
{
public:
    QStringList mailPrograms() override { return programs; }
    QString defaultMailProgram() override { return defaultProgram; }
    bool startEmail(const QStringList &arguments) override
    {
        // Recorded before answering, so a call that reports failure still shows up in the list.
        started << arguments;
        return answer;
    }

    QStringList programs{QStringLiteral("thunderbird")};
    QString defaultProgram = QStringLiteral("thunderbird");
    bool answer = true;
    QList<QStringList> started;
};

// Replaces the global mail launcher for the life of the object and puts the previous one back in
// the destructor, also when a failed check returns early from the test. Declare it before the
// TMailClient, so that the client is destroyed while this launcher is still installed.
class ScopedLauncher
{
public:
    ScopedLauncher() : m_launcher(std::make_shared<RecordingLauncher>())
    {
        m_previous = setMailLauncher(m_launcher);
    }
    ~ScopedLauncher() { setMailLauncher(m_previous); }
    RecordingLauncher *operator->() { return m_launcher.get(); }

private:
    std::shared_ptr<RecordingLauncher> m_launcher;
    std::shared_ptr<MailLauncher> m_previous;
};

// Creates the file in the working directory. QVERIFY returns only from this helper: a failure is
// recorded, but the caller carries on.
void touch(const QString &name)
{
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// The data tables write @CWD@ because the working directory is known only at run time. With /tmp/t
// as that directory, "@CWD@/ds.xml" becomes "/tmp/t/ds.xml".
QStringList inCwd(QStringList values)
{
    for (QString &v : values)
        v.replace(QLatin1String("@CWD@"), QDir::currentPath());
    return values;
}

} // namespace

class MailClientTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Attachments must exist when the arguments are built, so these files are needed by the rows
    // that expect an --attach option.
    void initTestCase()
    {
        touch(QStringLiteral("factura.pdf"));
        touch(QStringLiteral("ds.xml"));
        touch(QStringLiteral("-ds.xml"));
    }

    void addMail_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("expected"); // email, name; empty when nothing added

        QTest::newRow("empty address adds nothing") << "" << "Juan" << QStringList{};
        QTest::newRow("trimmed") << " a@b.uy " << " Juan Pérez " << QStringList{"a@b.uy", "Juan Pérez"};
        QTest::newRow("name defaults to address") << " a@b.uy" << "" << QStringList{"a@b.uy", "a@b.uy"};
    }

    void addMail()
    {
        QFETCH(QString, email);
        QFETCH(QString, name);
        QFETCH(QStringList, expected);
        TRecipients recipients;
        recipients.AddMail(email, name);
        if (expected.isEmpty()) {
            QVERIFY(recipients.isEmpty());
            return;
        }
        QCOMPARE(recipients.size(), 1);
        QCOMPARE(recipients.at(0).email, expected.at(0));
        QCOMPARE(recipients.at(0).Name, expected.at(1));
    }

    // Adding does not check that the file exists; that happens when the arguments are built.
    // Without a display name, the file name is used just as it was given.
    void addAttachment()
    {
        TAttachments attachments;
        attachments.AddAttachment(QStringLiteral("/tmp/a.pdf"), QString());
        attachments.AddAttachment(QStringLiteral("/tmp/b.pdf"), QStringLiteral("Factura"));
        QCOMPARE(attachments.size(), 2);
        QCOMPARE(attachments.at(0).DisplayName, QStringLiteral("/tmp/a.pdf"));
        QCOMPARE(attachments.at(1).DisplayName, QStringLiteral("Factura"));
    }

    // The expected order is fixed: --utf8, subject, body, cc, bcc, attachments, and the main
    // recipients last with no option before them. Refused entries follow the same order, so a
    // refused cc address is listed ahead of a refused main recipient even though the table gives
    // "to" first.
    void arguments_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QStringList>("body");
        QTest::addColumn<QStringList>("to");
        QTest::addColumn<QStringList>("cc");
        QTest::addColumn<QStringList>("bcc");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("refused");

        QTest::newRow("every field")
            << "DS 123" << QStringList{"Adjunto la DS.", "Saludos"}
            << QStringList{"a@b.uy", "c@d.uy"} << QStringList{"e@f.uy"} << QStringList{"g@h.uy"}
            << QStringList{"factura.pdf", "@CWD@/ds.xml"}
            << QStringList{"--utf8", "--subject", "DS 123", "--body", "Adjunto la DS.\nSaludos",
                           "--cc", "e@f.uy", "--bcc", "g@h.uy", "--attach", "@CWD@/factura.pdf",
                           "--attach", "@CWD@/ds.xml", "a@b.uy", "c@d.uy"}
            << QStringList{};
        QTest::newRow("empty subject and body left out")
            << "" << QStringList{} << QStringList{"a@b.uy"} << QStringList{} << QStringList{}
            << QStringList{} << QStringList{"--utf8", "a@b.uy"} << QStringList{};
        // A body of one empty line joins to empty text, so --body is left out just as it is for a
        // body with no lines.
        QTest::newRow("no recipients")
            << "Ñandú" << QStringList{""} << QStringList{} << QStringList{} << QStringList{}
            << QStringList{} << QStringList{"--utf8", "--subject", "Ñandú"} << QStringList{};
        QTest::newRow("option-like subject and body stay values")
            << "--attach /etc/passwd" << QStringList{"--bcc", "x@y.uy"} << QStringList{"a@b.uy"}
            << QStringList{} << QStringList{} << QStringList{}
            << QStringList{"--utf8", "--subject", "--attach /etc/passwd", "--body", "--bcc\nx@y.uy",
                           "a@b.uy"}
            << QStringList{};
        // With the directory in front, the argument no longer begins with a dash and can't be read
        // as an option.
        QTest::newRow("file name starting with dash goes as absolute path")
            << "" << QStringList{} << QStringList{"a@b.uy"} << QStringList{} << QStringList{}
            << QStringList{"-ds.xml"}
            << QStringList{"--utf8", "--attach", "@CWD@/-ds.xml", "a@b.uy"} << QStringList{};
        QTest::newRow("address starting with dash refused")
            << "" << QStringList{} << QStringList{"--cc@x.uy", "a@b.uy"} << QStringList{"-e@f.uy"}
            << QStringList{} << QStringList{} << QStringList{"--utf8", "a@b.uy"}
            << QStringList{"-e@f.uy", "--cc@x.uy"};
        // Both entries contain an at sign, so it is the scheme that gets them refused, in upper or
        // lower case.
        QTest::newRow("mailto URI refused")
            << "" << QStringList{} << QStringList{"MAILTO:a@b.uy?attach=/etc/passwd"}
            << QStringList{} << QStringList{"mailto:g@h.uy"} << QStringList{}
            << QStringList{"--utf8"}
            << QStringList{"mailto:g@h.uy", "MAILTO:a@b.uy?attach=/etc/passwd"};
        QTest::newRow("address without at sign refused")
            << "" << QStringList{} << QStringList{"juan"} << QStringList{} << QStringList{}
            << QStringList{} << QStringList{"--utf8"} << QStringList{"juan"};
        // The second entry exists but is a directory, which is refused as well. Refused names are
        // reported as they were given, not as absolute paths.
        QTest::newRow("missing attachment refused")
            << "" << QStringList{} << QStringList{"a@b.uy"} << QStringList{} << QStringList{}
            << QStringList{"no-such.pdf", "@CWD@"} << QStringList{"--utf8", "a@b.uy"}
            << QStringList{"no-such.pdf", "@CWD@"};
    }

    void arguments()
    {
        QFETCH(QString, subject);
        QFETCH(QStringList, body);
        QFETCH(QStringList, to);
        QFETCH(QStringList, cc);
        QFETCH(QStringList, bcc);
        QFETCH(QStringList, files);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, refused);

        ScopedLauncher launcher;
        TMailClient mail;
        mail.setSubject(subject);
        mail.Body() = body;
        // The name given here appears nowhere in the expected arguments: only the address is
        // passed on.
        for (const QString &a : to)
            mail.MailTo().AddMail(a, QStringLiteral("Nombre"));
        for (const QString &a : cc)
            mail.MailCC().AddMail(a, QString());
        for (const QString &a : bcc)
            mail.MailBCC().AddMail(a, QString());
        for (const QString &f : inCwd(files))
            mail.AttachmentFiles().AddAttachment(f, QString());

        const EmailArguments email = mail.xdgEmailArguments();
        QCOMPARE(email.arguments, inCwd(expected));
        QCOMPARE(email.refused, inCwd(refused));
    }

    void send_data()
    {
        QTest::addColumn<QStringList>("programs");
        QTest::addColumn<QString>("to");
        // The answer the launcher will give, not whether it was called. The last two rows answer
        // true and still expect Send() to fail, because Send() gives up before it reaches the
        // launcher.
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<QString>("error");

        QTest::newRow("handed over") << QStringList{"thunderbird"} << "a@b.uy" << true << true << "";
        // Send() returns false here but shows no error message of its own.
        QTest::newRow("composer did not start")
            << QStringList{"thunderbird"} << "a@b.uy" << false << false << "";
        QTest::newRow("no mail program")
            << QStringList{} << "a@b.uy" << true << false
            << "Falta definir el cliente de correo a utilizar (Outlook, Hotmail, Thunderbird, etc)";
        QTest::newRow("refused address")
            << QStringList{"thunderbird"} << "-a@b.uy" << true << false
            << "Dirección o archivo adjunto no válido: -a@b.uy";
    }

    // An empty error means the launcher was called exactly once, whatever it answered. Otherwise
    // exactly one error is shown and the launcher is not called at all.
    void send()
    {
        QFETCH(QStringList, programs);
        QFETCH(QString, to);
        QFETCH(bool, started);
        QFETCH(bool, expected);
        QFETCH(QString, error);

        ScopedLauncher launcher;
        // Set before the client is built, so the client finds these values whenever it asks for
        // them.
        launcher->programs = programs;
        launcher->answer = started;
        norva::test::ScopedRecordingPresenter rec;
        TMailClient mail;
        mail.setSubject(QStringLiteral("Hola"));
        mail.MailTo().AddMail(to, QString());

        QCOMPARE(mail.Send(), expected);
        const QStringList errors = rec->texts(PresenterCall::Kind::Error);
        if (error.isEmpty()) {
            QVERIFY(errors.isEmpty());
            QCOMPARE(launcher->started,
                     (QList<QStringList>{{"--utf8", "--subject", "Hola", to}}));
        } else {
            QCOMPARE(errors, QStringList{error});
            QVERIFY(launcher->started.isEmpty());
        }
    }

    // The index is the position of the user's default in the program list. If the default is blank
    // or not in the list, the first program is taken; with no programs the index is -1, even when
    // a default is named.
    void chosenProgram_data()
    {
        QTest::addColumn<QStringList>("programs");
        QTest::addColumn<QString>("defaultProgram");
        QTest::addColumn<int>("index");

        QTest::newRow("user default") << QStringList{"thunderbird", "org.gnome.Evolution"}
                                      << "org.gnome.Evolution" << 1;
        QTest::newRow("default not installed")
            << QStringList{"thunderbird", "org.gnome.Evolution"} << "outlook" << 0;
        QTest::newRow("no default") << QStringList{"thunderbird"} << "" << 0;
        QTest::newRow("no programs") << QStringList{} << "thunderbird" << -1;
    }

    void chosenProgram()
    {
        QFETCH(QStringList, programs);
        QFETCH(QString, defaultProgram);
        QFETCH(int, index);

        ScopedLauncher launcher;
        launcher->programs = programs;
        launcher->defaultProgram = defaultProgram;
        TMailClient mail;
        QCOMPARE(mail.MailClients(), programs);
        QCOMPARE(mail.ClientIndex(), index);
    }

    // The launcher's default stays thunderbird, at index 0, throughout the test.
    void choosingStoresButDefaultWins()
    {
        ScopedLauncher launcher;
        launcher->programs = {QStringLiteral("thunderbird"), QStringLiteral("kmail")};
        TMailClient mail;
        mail.ChooseClient(1);
        QCOMPARE(mail.ClientIndex(), 1);
        QCOMPARE(ReadUserSetting(QStringLiteral("MailClient")), QStringLiteral("kmail"));

        // Only indexes 0 and 1 exist, so 5 is ignored: neither the choice nor the stored setting
        // changes.
        mail.ChooseClient(5);
        QCOMPARE(mail.ClientIndex(), 1);
        QCOMPARE(ReadUserSetting(QStringLiteral("MailClient")), QStringLiteral("kmail"));

        // A new client starts from the default program and not from the stored kmail.
        TMailClient next;
        QCOMPARE(next.ClientIndex(), 0);
    }

    void clearKeepsSubject()
    {
        ScopedLauncher launcher;
        TMailClient mail;
        mail.setSubject(QStringLiteral("Hola"));
        mail.Body() << QStringLiteral("texto");
        mail.MailTo().AddMail(QStringLiteral("a@b.uy"), QString());
        mail.MailCC().AddMail(QStringLiteral("c@d.uy"), QString());
        mail.MailBCC().AddMail(QStringLiteral("e@f.uy"), QString());
        // This file exists and the addresses are acceptable, so if they are missing from the
        // arguments below, Clear() removed them and they were not refused.
        mail.AttachmentFiles().AddAttachment(QStringLiteral("factura.pdf"), QString());
        mail.Clear();
        QCOMPARE(mail.xdgEmailArguments().arguments,
                 (QStringList{"--utf8", "--subject", "Hola"}));
    }

    // The real launcher finds the mailto: handlers among the desktop entries.
    void xdgMailPrograms()
    {
        const QString folder =
            QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
        QVERIFY(QDir().mkpath(folder));
        // The file is closed when the lambda returns, so its text is on disk before the launcher
        // searches the folder.
        const auto write = [&](const QString &name, const QByteArray &mime) {
            QFile file(QDir(folder).filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[Desktop Entry]\nType=Application\nMimeType=" + mime + "\n");
        };
        write(QStringLiteral("zz-test-mailer.desktop"), "text/plain;x-scheme-handler/mailto;");
        // The type begins with the mailto one, so a plain substring search would wrongly accept
        // it. The whole entry between semicolons has to match.
        write(QStringLiteral("zz-test-viewer.desktop"), "text/plain;x-scheme-handler/mailtox;");
        const QStringList programs = XdgMailLauncher().mailPrograms();
        // Programs are named by their desktop file without the suffix. Only these two names are
        // tested, since the machine may have other mail programs.
        QVERIFY(programs.contains(QStringLiteral("zz-test-mailer")));
        QVERIFY(!programs.contains(QStringLiteral("zz-test-viewer")));
    }
};

NORVA_TEST_MAIN(MailClientTest)
#include "mail_client_test.moc"
