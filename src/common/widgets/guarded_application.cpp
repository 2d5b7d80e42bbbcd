/*
 * Wraps Qt's event delivery so that an exception from a handler ends in an error window that names
 * the form concerned.
 */
#include "guarded_application.h"

#include <common/presenter.h>

#include <QWidget>

#include <exception>

namespace norva::common {

GuardedApplication::GuardedApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    const QString description = QStringLiteral("Excepción no controlada");
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        ShowSystemError(formName(receiver), description, &error, QString());
    } catch (...) {
        ShowSystemError(formName(receiver), description, nullptr, QString());
    }
    // After an exception the event is reported as not handled.
    return false;
}

QString GuardedApplication::formName(const QObject *receiver)
{
    if (!receiver)
        return {};
    const QObject *form = receiver;
    // The widget flag is what makes the static_cast valid.
    if (receiver->isWidgetType())
        form = static_cast<const QWidget *>(receiver)->window();
    // A window without an object name is named by its class.
    return form->objectName().isEmpty() ? QString::fromLatin1(form->metaObject()->className())
                                        : form->objectName();
}

} // namespace norva::common
