/*
 * Checks a service holder that falls back to a default implementation while nothing is installed.
 * Two small greeters act as the service, and the string each returns tells which one the slot
 * hands out. One case follows the results of set through a chain of replacements, the other
 * watches an object's lifetime.
 */
#include <common/slot.h>

#include "support/test_main.h"

#include <QTest>

using norva::common::Slot;

namespace {

class Greeter
{
public:
    virtual ~Greeter() = default;
    virtual QString hello() const = 0;
};

class DefaultGreeter : public Greeter
{
public:
    QString hello() const override { return QStringLiteral("default"); }
};

class NamedGreeter : public Greeter
{
public:
    explicit NamedGreeter(const QString &name) : m_name(name) {}
    QString hello() const override { return m_name; }

private:
    QString m_name;
};

} // namespace

class SlotTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Install, replace, go back to the default: each set hands back what was
    // installed before, so a scope can restore it.
    void setReturnsThePreviousService()
    {
        Slot<Greeter, DefaultGreeter> slot;
        QCOMPARE(slot.get().hello(), QStringLiteral("default"));

        // The result is null because the default doesn't count as installed; passing that null
        // back to set restores the default.
        QVERIFY(!slot.set(std::make_shared<NamedGreeter>(QStringLiteral("a"))));
        QCOMPARE(slot.get().hello(), QStringLiteral("a"));

        const auto a = slot.set(std::make_shared<NamedGreeter>(QStringLiteral("b")));
        QVERIFY(a);
        QCOMPARE(a->hello(), QStringLiteral("a"));
        QCOMPARE(slot.get().hello(), QStringLiteral("b"));

        const auto b = slot.set(nullptr);
        QCOMPARE(b->hello(), QStringLiteral("b"));
        QCOMPARE(slot.get().hello(), QStringLiteral("default"));
    }

    // The slot shares ownership: the installer may drop its pointer.
    void keepsTheInstalledServiceAlive()
    {
        Slot<Greeter, DefaultGreeter> slot;
        std::weak_ptr<Greeter> watch;
        {
            auto greeter = std::make_shared<NamedGreeter>(QStringLiteral("kept"));
            watch = greeter;
            slot.set(greeter);
        }
        // The local pointer is gone and a weak_ptr owns nothing, so only the slot can be keeping
        // the object alive.
        QVERIFY(!watch.expired());
        QCOMPARE(slot.get().hello(), QStringLiteral("kept"));
        // The returned pointer is dropped at once, which releases the last owner.
        slot.set(nullptr);
        QVERIFY(watch.expired());
    }
};

NORVA_TEST_MAIN(SlotTest)
#include "slot_test.moc"
