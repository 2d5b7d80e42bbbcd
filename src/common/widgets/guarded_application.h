#pragma once

#include <QApplication>

namespace norva::common {

// An exception that escapes an event handler shows the system-error window
// and the program goes on, instead of ending.
class GuardedApplication : public QApplication
{
    Q_OBJECT

public:
    GuardedApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // The form named in the window: the receiver's window, else the receiver.
    static QString formName(const QObject *receiver);
};

} // namespace norva::common
