#pragma once

#include <QString>
#include <QTimer>

namespace norva::test {

// Closes the program's main window as soon as it shows, so a test can run the
// whole program through its message loop. While it lives, a zero-delay timer
// looks for a visible top-level QMainWindow; the first one found is closed and
// its caption kept.
class MainWindowCloser
{
public:
    MainWindowCloser();

    bool closed() const { return m_closed; }
    const QString &title() const { return m_title; }

private:
    QTimer m_timer;
    bool m_closed = false;
    QString m_title;
};

} // namespace norva::test
