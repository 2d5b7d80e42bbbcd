/*
 * Small helpers that select combo items by text or by data, and complete the text of a line edit.
 * The two that block signals do so for their whole body, including the calls they make.
 */
#include "combo_routines.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

namespace norva::common {

QVariant ComboSelectedObject(const QComboBox *combo)
{
    const int index = combo->currentIndex();
    return index < 0 ? QVariant() : combo->itemData(index);
}

void ComboSelectText(const QString &text, QComboBox *combo)
{
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            combo->setCurrentIndex(i);
            return;
        }
    }
    combo->setCurrentIndex(-1);
}

void selectExactText(QComboBox *combo, const QString &text)
{
    const QSignalBlocker blocker(combo);
    // findText gives -1 when nothing matches, and that index clears the selection.
    combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void showComboText(QComboBox *combo, const QString &text)
{
    const QSignalBlocker blocker(combo);
    ComboSelectText(text, combo);
    // Reached without a selection only when no item matched.
    if (combo->currentIndex() < 0 && combo->isEditable())
        combo->setEditText(text);
}

void ComboSelectObject(const QVariant &value, QComboBox *combo)
{
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i) == value) {
            combo->setCurrentIndex(i);
            return;
        }
    }
}

void CompleteEditText(QLineEdit *edit, const QString &completion)
{
    if (completion.isEmpty())
        return;
    // Counted before setText replaces the text: "Ma" completed to "Madrid" selects 4 characters
    // from position 2.
    const int typed = int(edit->text().size());
    edit->setText(completion);
    edit->setSelection(typed, int(completion.size()) - typed);
}

} // namespace norva::common
