#include "main_window_closer.h"

#include <QApplication>
#include <QMainWindow>

namespace norva::test {

MainWindowCloser::MainWindowCloser()
{
    m_timer.setInterval(0);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // Not before it shows: a window closed while hidden would be shown
        // afterwards and the loop would never end.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<QMainWindow *>(w); window && window->isVisible()) {
                m_timer.stop();
                m_closed = true;
                m_title = window->windowTitle();
                window->close();
                return;
            }
        }
    });
    m_timer.start();
}

} // namespace norva::test
