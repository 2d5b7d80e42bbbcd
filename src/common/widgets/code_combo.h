#pragma once

#include <common/combo_items.h>

#include <QComboBox>
#include <QList>
#include <QString>

class QLabel;

namespace norva::common {

// One data item of the code combo box: a name with an integer code.
struct TDatoComboKor
{
    int codigo = 0;
    QString nombre;
};

class TDatosComboKor
{
public:
    TDatoComboKor &add();
    const TDatoComboKor &get_item(int i) const { return m_items.at(i); }
    int count() const { return int(m_items.size()); }
    void clear() { m_items.clear(); }

private:
    QList<TDatoComboKor> m_items;
};

// A combo box that keeps, beside its visible items, every data item (a name
// with a code) and, in filter mode, narrows the visible items to the names
// that contain the text typed so far. The visible items stay in alphabetical
// order; each carries its code as item data.
class TComboBoxKor : public QComboBox
{
    Q_OBJECT

public:
    explicit TComboBoxKor(QWidget *parent = nullptr);

    void AddItem(const QString &s);
    void AddItem(const QString &s, int cod);
    // Each item of the list, its data taken as the integer code.
    void AddStrings(const ComboItems &source);
    // Replaces data and visible items with copies of the other combo's data items.
    void AddData(const TComboBoxKor &source);
    void Clear();
    // The selected visible item's code; -1 when nothing is selected.
    int GetCodigo() const;
    // True: filter mode (editable, no completion). False: list mode (drop-down list).
    void SetSmart(bool smart);

    const TDatosComboKor &Datos() const { return m_datos; }

    QLabel *Lbl = nullptr; // a label a form may attach

Q_SIGNALS:
    // The filter completed a single name.
    void changed();

protected:
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void addVisible(const QString &s, const QVariant &cod);
    void FiltrarItems(const QString &text);
    void ComboKeyUp(int key);

    TDatosComboKor m_datos;
    QString m_texto;
    QString m_textoAnterior;
    bool m_keyUpHandler = false;
};

} // namespace norva::common
