#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

// How the window tests reach and work controls: by object name, as a user does.
namespace norva::test {

// A control of the window by its object name; the test run stops when there is none.
template<typename T>
T *control(QWidget &ventana, const char *nombre)
{
    T *w = ventana.findChild<T *>(QLatin1String(nombre));
    if (!w)
        qFatal("the window has no control %s", nombre);
    return w;
}

// The dialog a scripted step was handed, as the class it must be.
template<typename D>
D &como(QDialog &d)
{
    D *dialogo = qobject_cast<D *>(&d);
    if (!dialogo)
        qFatal("unexpected dialog %s", qPrintable(d.objectName()));
    return *dialogo;
}

// What a user does: pick the item with that text, which the combo announces.
inline void elijo(QComboBox *c, const QString &texto)
{
    const int i = c->findText(texto);
    if (i < 0)
        qFatal("no item %s in %s", qPrintable(texto), qPrintable(c->objectName()));
    c->setCurrentIndex(i);
    Q_EMIT c->activated(i);
}

// Shows the window and makes it the active one, as a user's click does (no
// window manager under Xvfb activates a new window by itself); false when it
// never becomes active.
[[nodiscard]] inline bool muestroActiva(QWidget &ventana)
{
    ventana.show();
    ventana.activateWindow();
    return QTest::qWaitForWindowActive(&ventana);
}

// Types over what the edit holds (an empty text empties it).
inline void tipeo(QLineEdit *edit, const QString &texto)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, texto);
}

// The object name of the control that has the dialog's focus.
inline QString nombreFoco(QDialog &d)
{
    return d.focusWidget() ? d.focusWidget()->objectName() : QString();
}

} // namespace norva::test
