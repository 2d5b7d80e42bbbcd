#pragma once

// For the start probes: once the first main window has been painted and the
// event loop is back (the frame handed to the display), writes "drawn" to
// standard output, which the benchmark waits for, and ends the run.
#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>

namespace norva::bench {

class PrimerDibujo : public QObject
{
public:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (!m_visto && evento->type() == QEvent::Paint && qobject_cast<QMainWindow *>(objeto)) {
            m_visto = true;
            QTimer::singleShot(0, [] {
                std::fputs("drawn\n", stdout);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool m_visto = false;
};

} // namespace norva::bench
