#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace norva::common {

// Opens a file or URL with the desktop's default program.
class DesktopOpener
{
public:
    virtual ~DesktopOpener() = default;
    // True when the opener was started; what the program then does is not followed.
    virtual bool open(const QString &fileOrUrl) = 0;
};

// Runs xdg-open with the target as its one argument, never through a shell.
class XdgOpener : public DesktopOpener
{
public:
    bool open(const QString &fileOrUrl) override;
    // The argument handed to xdg-open: URLs unchanged, files as absolute paths,
    // so a name starting with "-" cannot pass for an option.
    static QString openArgument(const QString &fileOrUrl);
};

// The clipboard's text. The real one needs QtGui and lives with the widgets.
class Clipboard
{
public:
    virtual ~Clipboard() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString &text) = 0;
};

// Holds the text in memory; serves until the program installs the real clipboard.
class MemoryClipboard : public Clipboard
{
public:
    QString text() const override { return m_text; }
    void setText(const QString &text) override { m_text = text; }

private:
    QString m_text;
};

// Asks the user for the pass phrase of a certificate's private key.
class PassPhrasePrompt
{
public:
    virtual ~PassPhrasePrompt() = default;
    // std::nullopt when the user cancels. notice: what the user should know
    // before typing again ("Clave incorrecta. ..."); empty on a first ask.
    virtual std::optional<QString> askPassPhrase(const QString &certificateName, const QString &notice) = 0;
};

// Process-wide services. Each setter returns the previous one; nullptr goes back
// to the default (xdg-open, a memory clipboard, a prompt that always cancels).
std::shared_ptr<DesktopOpener> setDesktopOpener(std::shared_ptr<DesktopOpener> opener);
DesktopOpener &desktopOpener();

std::shared_ptr<Clipboard> setClipboard(std::shared_ptr<Clipboard> clipboard);
Clipboard &clipboard();

std::shared_ptr<PassPhrasePrompt> setPassPhrasePrompt(std::shared_ptr<PassPhrasePrompt> prompt);
PassPhrasePrompt &passPhrasePrompt();

} // namespace norva::common
