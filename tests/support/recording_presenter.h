#pragma once

#include <common/presenter.h>

#include <QList>
#include <QQueue>
#include <QString>

#include <memory>

namespace norva::test {

struct PresenterCall
{
    enum class Kind { Error, Info, Confirm, SystemError };

    Kind kind;
    QString text; // the message; for the system error, its window's lines
    QString form;
    QString description;
    QString errorText;
    QString other;
};

// Records every message and answers AskConfirm from a script (false when the
// script runs out), so no modal box blocks a test.
class RecordingPresenter : public common::MessagePresenter
{
public:
    void showError(const QString &msg) override;
    void showInfo(const QString &msg) override;
    bool askConfirm(const QString &msg) override;
    void showSystemError(const QString &form, const QString &description,
                         const QString &errorText, const QString &other) override;

    void queueConfirm(bool answer) { m_answers.enqueue(answer); }
    const QList<PresenterCall> &calls() const { return m_calls; }
    // The texts of the calls of one kind, in order.
    QStringList texts(PresenterCall::Kind kind) const;
    void clear() { m_calls.clear(); }

private:
    QList<PresenterCall> m_calls;
    QQueue<bool> m_answers;
};

// Installs a recorder for the life of the object and restores the previous presenter.
class ScopedRecordingPresenter
{
public:
    ScopedRecordingPresenter();
    ~ScopedRecordingPresenter();
    ScopedRecordingPresenter(const ScopedRecordingPresenter &) = delete;
    ScopedRecordingPresenter &operator=(const ScopedRecordingPresenter &) = delete;

    RecordingPresenter *operator->() const { return m_recorder.get(); }
    RecordingPresenter &operator*() const { return *m_recorder; }

private:
    std::shared_ptr<RecordingPresenter> m_recorder;
    std::shared_ptr<common::MessagePresenter> m_previous;
};

} // namespace norva::test
