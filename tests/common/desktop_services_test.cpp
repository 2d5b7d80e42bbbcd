/*
 * Checks the desktop services, the clock and the standard folders, whose common trait is that they
 * depend on process-wide state. Each test changes a service, the time or an environment variable,
 * reads the result and puts the old state back, as the tests run in one process.
 */
#include <common/clock.h>
#include <common/desktop_services.h>
#include <common/folders.h>

#include "support/fixed_clock.h"
#include "support/recording_opener.h"
#include "support/test_main.h"

#include <QDir>
#include <QTest>

using namespace norva::common;
using norva::test::RecordingOpener;

class DesktopServicesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void openArgument_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("expected");
        // Relative names are resolved against the current folder, which is read here because it
        // depends on where the test is started.
        const QString cwd = QDir::currentPath();
        QTest::newRow("web address") << "https://srv.example/ws/a.exe?x=1&y=2"
                                     << "https://srv.example/ws/a.exe?x=1&y=2";
        QTest::newRow("mail address") << "mailto:a@b.uy" << "mailto:a@b.uy";
        QTest::newRow("absolute file") << "/tmp/planilla.xlsx" << "/tmp/planilla.xlsx";
        QTest::newRow("relative file") << "planilla.xlsx" << cwd + "/planilla.xlsx";
        // Made absolute, the name no longer begins with dashes and cannot be taken for an option.
        QTest::newRow("file that looks like an option") << "--help" << cwd + "/--help";
        // Blanks and semicolons stay as they are: the argument is not quoted as for a shell.
        QTest::newRow("file with blanks and a semicolon")
            << "/tmp/a b;rm x.html" << "/tmp/a b;rm x.html";
    }

    void openArgument()
    {
        QFETCH(QString, target);
        QFETCH(QString, expected);
        QCOMPARE(XdgOpener::openArgument(target), expected);
    }

    void servicesCanBeReplacedAndRestored()
    {
        auto opener = std::make_shared<RecordingOpener>();
        const auto previousOpener = setDesktopOpener(opener);
        QVERIFY(desktopOpener().open("/tmp/x.html"));
        QCOMPARE(opener->opened, QStringList({"/tmp/x.html"}));
        setDesktopOpener(previousOpener);
        // The cast gives null for another class, so this shows that the opener in place at the
        // start, an XdgOpener, is back.
        QVERIFY(dynamic_cast<XdgOpener *>(&desktopOpener()));

        clipboard().setText("a\tb\tc");
        QCOMPARE(clipboard().text(), QString("a\tb\tc"));
        // Without a replacement the prompt gives no phrase at all, which differs from an empty
        // one.
        QCOMPARE(passPhrasePrompt().askPassPhrase("CN=Juan", QString()), std::nullopt);
    }

    void clockCanBeFixedAndRestored()
    {
        // Three seconds later is 00:00:01 on 1 March, so the step crosses a leap day's end.
        const QDateTime fixed(QDate(2024, 2, 29), QTime(23, 59, 58));
        {
            norva::test::ScopedFixedClock clock(fixed);
            QCOMPARE(now(), fixed);
            clock.set(fixed.addSecs(3));
            QCOMPARE(now(), fixed.addSecs(3));
        }
        // The scope has ended, so the real time must be back; the margin covers the delay between
        // the two readings.
        QVERIFY(qAbs(now().secsTo(QDateTime::currentDateTime())) < 5);
    }

    void folders_data()
    {
        QTest::addColumn<QByteArray>("temp");
        QTest::addColumn<QByteArray>("tmpdir");
        QTest::addColumn<QString>("expected");
        QTest::newRow("TEMP first") << QByteArray("/t/temp") << QByteArray("/t/tmpdir") << "/t/temp";
        QTest::newRow("then TMPDIR") << QByteArray() << QByteArray("/t/tmpdir") << "/t/tmpdir";
        QTest::newRow("then the platform's") << QByteArray() << QByteArray() << "/tmp";
    }

    void folders()
    {
        QFETCH(QByteArray, temp);
        QFETCH(QByteArray, tmpdir);
        QFETCH(QString, expected);
        const QByteArray oldTemp = qgetenv("TEMP");
        const QByteArray oldTmpdir = qgetenv("TMPDIR");
        // An empty value in the table stands for a variable that is not set.
        temp.isEmpty() ? qunsetenv("TEMP") : qputenv("TEMP", temp);
        tmpdir.isEmpty() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", tmpdir);
        const QString folder = TempFolder();
        // Restored before the comparison, because a failing QCOMPARE leaves the function at once.
        oldTemp.isEmpty() ? qunsetenv("TEMP") : qputenv("TEMP", oldTemp);
        oldTmpdir.isEmpty() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", oldTmpdir);
        QCOMPARE(folder, expected);
    }

    void windowsAndDataFolders()
    {
        const QByteArray old = qgetenv("NORVA_SYSCONF_DIR");
        qunsetenv("NORVA_SYSCONF_DIR");
        // Read with the variable unset, then again with it set; both results are compared after
        // the environment is put back.
        const QString standard = WindowsDirectory();
        qputenv("NORVA_SYSCONF_DIR", "/srv/norva-etc");
        const QString overridden = WindowsDirectory();
        qputenv("NORVA_SYSCONF_DIR", old);
        QCOMPARE(standard, QString("/etc/norva"));
        QCOMPARE(overridden, QString("/srv/norva-etc"));

        const QByteArray oldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", "/home/u/.local/share");
        const QString data = ProgramDataFolder();
        qputenv("XDG_DATA_HOME", oldData);
        QCOMPARE(data, QString("/home/u/.local/share/norva"));
    }
};

NORVA_TEST_MAIN(DesktopServicesTest)
#include "desktop_services_test.moc"
