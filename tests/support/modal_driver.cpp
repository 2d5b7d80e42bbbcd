/*
 * Polls from the event loop for a modal widget and hands it to a callback once.
 */
#include "modal_driver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>

namespace norva::test {

void whenModal(std::function<void(QWidget *)> act)
{
    auto timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            // Stopped before act runs, since act may spin an event loop in which the timer would
            // fire again.
            timer->stop();
            timer->deleteLater();
            act(modal);
        } else if (clock->elapsed() > 10000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

} // namespace norva::test
