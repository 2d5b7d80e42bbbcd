#pragma once

#include <common/desktop_services.h>

#include <QQueue>
#include <QStringList>

#include <memory>
#include <optional>

namespace norva::test {

// Answers the pass-phrase prompt from a script (the fixed phrase when the
// script is empty; std::nullopt in the script cancels) and records who asked
// and the notice each ask showed.
class ScriptedPassPhrase : public common::PassPhrasePrompt
{
public:
    std::optional<QString> askPassPhrase(const QString &certificateName, const QString &notice) override
    {
        asked.append(certificateName);
        notices.append(notice);
        if (!script.isEmpty())
            return script.dequeue();
        return phrase;
    }

    std::optional<QString> phrase;
    QQueue<std::optional<QString>> script;
    QStringList asked;
    QStringList notices;
};

// Installs a scripted prompt for the life of the object.
class ScopedPassPhrase
{
public:
    explicit ScopedPassPhrase(std::optional<QString> phrase = std::nullopt)
        : m_prompt(std::make_shared<ScriptedPassPhrase>())
    {
        m_prompt->phrase = std::move(phrase);
        m_previous = common::setPassPhrasePrompt(m_prompt);
    }
    ~ScopedPassPhrase() { common::setPassPhrasePrompt(m_previous); }
    ScopedPassPhrase(const ScopedPassPhrase &) = delete;
    ScopedPassPhrase &operator=(const ScopedPassPhrase &) = delete;

    ScriptedPassPhrase *operator->() const { return m_prompt.get(); }

private:
    std::shared_ptr<ScriptedPassPhrase> m_prompt;
    std::shared_ptr<common::PassPhrasePrompt> m_previous;
};

} // namespace norva::test
