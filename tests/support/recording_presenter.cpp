/*
 * Keeps presenter messages in a list instead of showing them, and swaps such a recorder in and out
 * through setPresenter().
 */
#include "recording_presenter.h"

namespace norva::test {

void RecordingPresenter::showError(const QString &msg)
{
    m_calls.append({PresenterCall::Kind::Error, msg, {}, {}, {}, {}});
}

void RecordingPresenter::showInfo(const QString &msg)
{
    m_calls.append({PresenterCall::Kind::Info, msg, {}, {}, {}, {}});
}

bool RecordingPresenter::askConfirm(const QString &msg)
{
    m_calls.append({PresenterCall::Kind::Confirm, msg, {}, {}, {}, {}});
    // Answers are used up in the order queued; clear() drops the recorded calls but not the
    // answers still waiting.
    return m_answers.isEmpty() ? false : m_answers.dequeue();
}

void RecordingPresenter::showSystemError(const QString &form, const QString &description,
                                         const QString &errorText, const QString &other)
{
    // The text is composed by systemErrorText(), and the four parts are kept beside it so a test
    // can check either.
    m_calls.append({PresenterCall::Kind::SystemError,
                    common::systemErrorText(form, description, errorText, other), form,
                    description, errorText, other});
}

QStringList RecordingPresenter::texts(PresenterCall::Kind kind) const
{
    QStringList out;
    for (const PresenterCall &call : m_calls)
        if (call.kind == kind)
            out << call.text;
    return out;
}

// m_recorder must stay declared before m_previous, because members are initialised in that order
// and the second uses the first.
ScopedRecordingPresenter::ScopedRecordingPresenter()
    : m_recorder(std::make_shared<RecordingPresenter>())
    , m_previous(common::setPresenter(m_recorder))
{
}

ScopedRecordingPresenter::~ScopedRecordingPresenter()
{
    common::setPresenter(m_previous);
}

} // namespace norva::test
