/*
 * Shows check findings in a list with an error or warning icon, and drives the line check that
 * opens one such window after another. Rows come in by two ways: agrego_error picks the icon from
 * a kind letter, while agregoFilas takes rows whose image and state are already set.
 * validoLineasConVentanas receives each association's findings through a callback and blocks there
 * until the user closes the window.
 */
#include "ds_formerrores.h"

#include "ui_ds_formerrores.h"
#include "verificacion_lineas.h"

#include <common/widgets/list_view_ex.h>
#include <ui/modal_runner.h>
#include <ui/ventana_ocupada.h>

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPolygonF>

namespace norva::ui {

namespace {

// A red disc with a white cross.
QIcon iconoError()
{
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined contents, so it is cleared before painting; otherwise the corners
    // could show garbage.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 30, 30));
    // The disc spans 1 to 15 of the 16 pixels, leaving a pixel on each side for the smoothed edge.
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(QPointF(5, 5), QPointF(11, 11));
    p.drawLine(QPointF(11, 5), QPointF(5, 11));
    return QIcon(pixmap);
}

// A yellow triangle with a dark exclamation mark.
QIcon iconoAviso()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 110, 0), 1));
    p.setBrush(QColor(250, 200, 30));
    p.drawPolygon(QPolygonF({QPointF(8, 1), QPointF(15, 14.5), QPointF(1, 14.5)}));
    p.setPen(QPen(QColor(60, 40, 0), 2));
    p.drawLine(QPointF(8, 5), QPointF(8, 9.5));
    p.drawPoint(QPointF(8, 12));
    return QIcon(pixmap);
}

} // namespace

Tdserrores::Tdserrores(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Tdserrores>())
{
    ui->setupUi(this);
    ui->lista->AddColumn(QStringLiteral("Tipo"), 118);
    ui->lista->AddColumn(QStringLiteral("Error"), 320);
    ui->lista->AddColumn(QStringLiteral("Descripcion"), 150);
    // The position in this list is the image index: agrego_error and the rows given to agregoFilas
    // both rely on error being 0 and warning 1.
    ui->lista->setSmallImages({iconoError(), iconoAviso()});
    connect(ui->cerrar, &QPushButton::clicked, this, &QDialog::accept);
}

Tdserrores::~Tdserrores() = default;

void Tdserrores::agrego_error(const QString &lugar, const QString &mensaje, const QString &tipo)
{
    common::TListItemEx *item = ui->lista->AddItem();
    item->setCaption(lugar);
    // Findings carry no description, so the third column is filled with an empty text.
    item->setSubItems({mensaje, QString()});
    // Any letter other than "W" or "A", and an empty one too, is shown as an error.
    item->setImageIndex((tipo == QLatin1String("W") || tipo == QLatin1String("A")) ? 1 : 0);
}

void Tdserrores::agregoFilas(const QList<common::ListRow> &filas)
{
    for (const common::ListRow &fila : filas) {
        common::TListItemEx *item = ui->lista->AddItem();
        item->setCaption(fila.caption);
        item->setSubItems(fila.subItems);
        item->setImageIndex(fila.imageIndex);
        item->setStateIndex(fila.stateIndex);
    }
}

common::TListViewEx *Tdserrores::lista() const
{
    return ui->lista;
}

void validoLineasConVentanas(const model::ds_cabezal &ds, QWidget *parent)
{
    // The window repaints while a service answers, but takes no command and
    // does not close; an errors window shown meanwhile is modal anyway.
    VentanaOcupada ocupada(parent, {parent});
    ds::validoLineas(ds, [&](const ds::AsociacionConErrores &asociacion) {
        // A fresh window for each association, so findings of an earlier one do not carry over.
        Tdserrores ventana(parent);
        for (const ds::FilaError &fila : asociacion.filas)
            ventana.agrego_error(fila.lugar, fila.mensaje, fila.tipo);
        // The busy state is suspended only while the errors window runs, and resumes before
        // control returns to the check of the next association.
        ocupada.pausa();
        runModal(ventana);
        ocupada.sigue();
    });
}

} // namespace norva::ui
