/*
 * Gives the process one desktop opener, one clipboard and one pass phrase prompt. Each sits in a
 * function-local static slot built on first use, and the public set and get functions only forward
 * to it. The opener defined here starts xdg-open as a separate process.
 */
#include "desktop_services.h"

#include "slot.h"

#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace norva::common {

namespace {

// Answers at once as if the user had cancelled, so a caller never waits for an answer nobody can
// give.
class CancellingPrompt : public PassPhrasePrompt
{
public:
    std::optional<QString> askPassPhrase(const QString &, const QString &) override { return std::nullopt; }
};

Slot<DesktopOpener, XdgOpener> &openerSlot()
{
    static Slot<DesktopOpener, XdgOpener> slot;
    return slot;
}

Slot<Clipboard, MemoryClipboard> &clipboardSlot()
{
    static Slot<Clipboard, MemoryClipboard> slot;
    return slot;
}

Slot<PassPhrasePrompt, CancellingPrompt> &promptSlot()
{
    static Slot<PassPhrasePrompt, CancellingPrompt> slot;
    return slot;
}

} // namespace

QString XdgOpener::openArgument(const QString &fileOrUrl)
{
    // A scheme of one letter would be a drive letter, not a URL.
    const QUrl url(fileOrUrl, QUrl::StrictMode);
    // "mailto:x" has a scheme of six letters and passes unchanged; "-a.pdf" has none and gets the
    // current folder put before it.
    if (url.isValid() && url.scheme().size() > 1)
        return fileOrUrl;
    return QFileInfo(fileOrUrl).absoluteFilePath();
}

bool XdgOpener::open(const QString &fileOrUrl)
{
    if (fileOrUrl.isEmpty())
        return false;
    // The process is detached, so it can outlive this program.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {openArgument(fileOrUrl)});
}

std::shared_ptr<DesktopOpener> setDesktopOpener(std::shared_ptr<DesktopOpener> opener)
{
    return openerSlot().set(std::move(opener));
}

DesktopOpener &desktopOpener()
{
    return openerSlot().get();
}

std::shared_ptr<Clipboard> setClipboard(std::shared_ptr<Clipboard> clipboard)
{
    return clipboardSlot().set(std::move(clipboard));
}

Clipboard &clipboard()
{
    return clipboardSlot().get();
}

std::shared_ptr<PassPhrasePrompt> setPassPhrasePrompt(std::shared_ptr<PassPhrasePrompt> prompt)
{
    return promptSlot().set(std::move(prompt));
}

PassPhrasePrompt &passPhrasePrompt()
{
    return promptSlot().get();
}

} // namespace norva::common
