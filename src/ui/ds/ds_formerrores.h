#pragma once

#include <common/list_row.h>

#include <QDialog>
#include <QList>
#include <QString>

#include <memory>

namespace Ui {
class Tdserrores;
}

namespace norva::common {
class TListViewEx;
}

namespace norva::model {
class ds_cabezal;
}

namespace norva::ui {

// The errors window: the findings of the line checks of one association, or
// the customs answer errors of a DS. Image 0 marks an error, 1 a warning.
class Tdserrores : public QDialog
{
    Q_OBJECT

public:
    explicit Tdserrores(QWidget *parent = nullptr);
    ~Tdserrores() override;

    // One row: the place, the message and the kind letter ("W" and "A" are warnings).
    void agrego_error(const QString &lugar, const QString &mensaje, const QString &tipo);
    // Rows a model filler produced (the answer errors), after those already listed.
    void agregoFilas(const QList<common::ListRow> &filas);

    common::TListViewEx *lista() const;

private:
    std::unique_ptr<Ui::Tdserrores> ui;
};

// "Validar Lineas": checks every association of ds in order and shows one
// errors window per association with findings, through the modal runner,
// before the next association is looked up. Meanwhile parent takes no
// command and, a DialogoOcupable, does not close.
void validoLineasConVentanas(const model::ds_cabezal &ds, QWidget *parent);

} // namespace norva::ui
