#include "enter_en_botones.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace norva::ui {

namespace {

const QLatin1String kNombre("norva_enter_en_botones");

// Watches every key press of the application: only a button's own Return is
// taken, before the button or its window can pass it on.
class EnterEnBotones : public QObject
{
public:
    explicit EnterEnBotones(QObject *parent)
        : QObject(parent)
    {
        setObjectName(kNombre);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *tecla = static_cast<const QKeyEvent *>(event);
        if ((tecla->key() != Qt::Key_Return && tecla->key() != Qt::Key_Enter)
            || (tecla->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // Check boxes and radio buttons leave Return to their window.
        if (!qobject_cast<QPushButton *>(watched) && !qobject_cast<QToolButton *>(watched))
            return false;
        auto *boton = static_cast<QAbstractButton *>(watched);
        if (!boton->isEnabled())
            return false;
        boton->click();
        return true;
    }
};

} // namespace

void instaloEnterEnBotones()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || app->findChild<QObject *>(kNombre, Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new EnterEnBotones(app));
}

} // namespace norva::ui
