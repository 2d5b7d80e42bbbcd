/*
 * Keeps two lists for one editable combo box: the data items with every name and code, and the
 * visible items, which are rebuilt from them. Adding writes to both. A released key goes through
 * ComboKeyUp to FiltrarItems, which refills the visible items from the data; ComboKeyUp then puts
 * text and cursor back. Both share m_texto, the text to be shown.
 */
#include "code_combo.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>

namespace norva::common {

TDatoComboKor &TDatosComboKor::add()
{
    // The returned reference points into the list, so it holds only until the next add or clear.
    m_items.append(TDatoComboKor());
    return m_items.last();
}

namespace {

// Folds only the letters a to z.
QString upperAscii(const QString &s)
{
    QString out = s;
    for (QChar &c : out) {
        // The offset is 32: 'b' (98) becomes 'B' (66), while 'ñ' stays, so the filter tells 'ñ'
        // from 'Ñ'.
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - ('a' - 'A'));
    }
    return out;
}

} // namespace

TComboBoxKor::TComboBoxKor(QWidget *parent)
    : QComboBox(parent)
{
    SetSmart(true);
}

// Inserts at the item's place in alphabetical order, after equal names.
void TComboBoxKor::addVisible(const QString &s, const QVariant &cod)
{
    int index = count();
    for (int i = 0; i < count(); ++i) {
        if (itemText(i).compare(s, Qt::CaseInsensitive) > 0) {
            index = i;
            break;
        }
    }
    // Qt selects the first item put into an empty box and shows its text, so both are noted before
    // inserting.
    const int selected = currentIndex();
    const QString edit = isEditable() ? currentText() : QString();
    insertItem(index, s, cod);
    // Adding must not select anything by itself.
    if (selected < 0 && currentIndex() >= 0) {
        setCurrentIndex(-1);
        if (isEditable())
            setEditText(edit);
    }
}

void TComboBoxKor::AddItem(const QString &s)
{
    // The code stays 0 here, and GetCodigo also reads the invalid item data as 0.
    m_datos.add().nombre = s;
    addVisible(s, QVariant());
}

void TComboBoxKor::AddItem(const QString &s, int cod)
{
    TDatoComboKor &d = m_datos.add();
    d.nombre = s;
    d.codigo = cod;
    addVisible(s, cod);
}

void TComboBoxKor::AddStrings(const ComboItems &source)
{
    for (const ComboItems::Item &item : source.items())
        AddItem(item.text, item.data.toInt());
}

void TComboBoxKor::AddData(const TComboBoxKor &source)
{
    // A copy first: the source may be this combo.
    const TDatosComboKor datos = source.m_datos;
    Clear();
    for (int i = 0; i < datos.count(); ++i)
        AddItem(datos.get_item(i).nombre, datos.get_item(i).codigo);
}

void TComboBoxKor::Clear()
{
    m_datos.clear();
    clear();
    if (isEditable())
        setEditText(QString());
}

int TComboBoxKor::GetCodigo() const
{
    const int index = currentIndex();
    if (index < 0)
        return -1;
    return itemData(index).toInt();
}

void TComboBoxKor::SetSmart(bool smart)
{
    if (smart) {
        // The completer belongs to the line edit that setEditable creates, hence this order.
        setEditable(true);
        setCompleter(nullptr);
        setInsertPolicy(QComboBox::NoInsert);
        m_keyUpHandler = true;
    } else {
        setEditable(false);
    }
}

void TComboBoxKor::FiltrarItems(const QString &text)
{
    setUpdatesEnabled(false);
    clear();
    const QString wanted = upperAscii(text);
    QString name;
    for (int i = 0; i < m_datos.count(); ++i) {
        const TDatoComboKor &d = m_datos.get_item(i);
        if (wanted.isEmpty() || upperAscii(d.nombre).contains(wanted)) {
            addVisible(d.nombre, d.codigo);
            name = d.nombre;
        }
    }
    // With one match, name holds exactly that item. Text and selection are set before changed goes
    // out, so a listener already gets the new code from GetCodigo.
    if (count() == 1) {
        m_texto = name;
        setEditText(m_texto);
        setCurrentIndex(0);
        Q_EMIT changed();
    }
    setUpdatesEnabled(true);
}

void TComboBoxKor::keyReleaseEvent(QKeyEvent *event)
{
    QComboBox::keyReleaseEvent(event);
    if (m_keyUpHandler)
        ComboKeyUp(event->key());
}

void TComboBoxKor::ComboKeyUp(int key)
{
    if (view()->isVisible())
        return;
    if (!isEditable())
        return; // list mode: the box's own keyboard search serves
    // The refill moves the cursor to the end, which would undo a move by Home or a selection made
    // with Shift.
    if (key == Qt::Key_Home || key == Qt::Key_Shift || key == Qt::Key_Down)
        return;
    // FiltrarItems may replace m_texto by a full name; the typed part is kept to find where the
    // completion begins.
    m_textoAnterior = currentText();
    m_texto = m_textoAnterior;
    FiltrarItems(m_texto);
    QLineEdit *edit = lineEdit();
    if (count() == 1) {
        // Typing "ui" with only "Luis" left: found is 1, start 3, length 4, so "s" is selected and
        // the next key replaces it.
        const qsizetype found = m_texto.indexOf(m_textoAnterior);
        const int start = found >= 0 ? int(found + m_textoAnterior.size()) : int(m_textoAnterior.size()) - 1;
        const int length = int(m_texto.size());
        edit->setCursorPosition(length);
        edit->cursorBackward(true, length - qMax(start, 0));
    } else {
        // None or several match: nothing is selected, and the typed text is written back after the
        // refill.
        setCurrentIndex(-1);
        edit->setText(m_texto);
        edit->setCursorPosition(int(m_texto.size()));
    }
}

} // namespace norva::common
