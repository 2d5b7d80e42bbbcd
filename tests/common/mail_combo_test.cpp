/*
 * Checks that Cargo_Combo_Programas fills a combo box with the mail programs and ties the user's
 * choice in it to a TMailClient. A fixed launcher offers two programs with the second as default,
 * so the results don't depend on the machine.
 */
#include <common/mail_client.h>
#include <common/settings.h>
#include <common/widgets/mail_combo.h>

#include "support/test_main.h"

#include <QComboBox>
#include <QTest>

#include <memory>

using namespace norva::common;

namespace {

class FixedLauncher : public MailLauncher
{
public:
    QStringList mailPrograms() override { return {QStringLiteral("thunderbird"), QStringLiteral("kmail")}; }
    QString defaultMailProgram() override { return QStringLiteral("kmail"); }
    bool startEmail(const QStringList &) override { return true; }
};

} // namespace

class MailComboTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Keeps the launcher that was installed, so that cleanup() can put it back.
    void init() { m_previous = setMailLauncher(std::make_shared<FixedLauncher>()); }
    void cleanup() { setMailLauncher(m_previous); }

    // The box offers the programs with the client's choice selected; choosing
    // in it changes the client's program and stores it.
    void choosingInTheBoxChoosesTheProgram()
    {
        TMailClient mail;
        QComboBox combo;
        // An old entry that filling must remove, which leaves a count of 2 and not 3.
        combo.addItem(QStringLiteral("viejo"));
        Cargo_Combo_Programas(mail, &combo);
        QCOMPARE(combo.count(), 2);
        QCOMPARE(combo.itemText(0), QStringLiteral("thunderbird"));
        QCOMPARE(combo.currentIndex(), 1);
        // Filling the box and selecting the default must not store anything.
        QCOMPARE(ReadUserSetting(QStringLiteral("MailClient")), QString());

        combo.setCurrentIndex(0);
        QCOMPARE(mail.ClientIndex(), 1); // a selection made by code is no choice
        // QComboBox emits this signal for a user's choice but not for setCurrentIndex(), so the
        // test emits it itself.
        Q_EMIT combo.activated(0);
        QCOMPARE(mail.ClientIndex(), 0);
        QCOMPARE(ReadUserSetting(QStringLiteral("MailClient")), QStringLiteral("thunderbird"));
    }

private:
    std::shared_ptr<MailLauncher> m_previous;
};

NORVA_WIDGET_TEST_MAIN(MailComboTest)
#include "mail_combo_test.moc"
