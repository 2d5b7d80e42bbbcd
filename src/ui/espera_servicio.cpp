#include "espera_servicio.h"

#include <QEventLoop>
#include <QThread>

#include <memory>

namespace norva::ui {

PedidoServicio pidoSinBloquear(const QString &url)
{
    PedidoServicio resultado;
    QEventLoop bucle;
    std::unique_ptr<QThread> hilo(QThread::create([&resultado, url] { resultado = pidoServicio(url); }));
    // Queued: the quit reaches the loop even when the request ends before exec() starts.
    QObject::connect(hilo.get(), &QThread::finished, &bucle, &QEventLoop::quit, Qt::QueuedConnection);
    hilo->start();
    bucle.exec();
    hilo->wait();
    return resultado;
}

} // namespace norva::ui
