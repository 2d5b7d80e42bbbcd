/*
 * Shows how the associations of the DS relate to one container. The constructor prepares the
 * columns and the two marks, and cargo_form fills the list for a given number.
 */
#include "ds_formasocontlineas.h"

#include "item_checks.h"
#include "ui_ds_formasocontlineas.h"

#include <common/widgets/list_fill.h>
#include <common/widgets/list_view_ex.h>
#include <model/ds_cabezal.h>

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace norva::ui {

namespace {

// A round mark: filled for an association that links the container, hollow otherwise.
QIcon marca(bool llena)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x20, 0x60, 0x20), 1.5));
    p.setBrush(llena ? QBrush(QColor(0x30, 0xa0, 0x30)) : QBrush(Qt::NoBrush));
    // The circle spans 3 to 13 of the 16 pixels, leaving a margin so that the 1.5 wide outline is
    // not clipped.
    p.drawEllipse(QRectF(3, 3, 10, 10));
    return QIcon(pixmap);
}

} // namespace

Taso_cont_lineas::Taso_cont_lineas(const model::ds_cabezal &ds, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Taso_cont_lineas>())
    , m_ds(ds)
{
    ui->setupUi(this);
    common::TListViewEx *lista = ui->lista;
    lista->AddColumn(QStringLiteral("Linea"), 60);
    lista->AddColumn(QStringLiteral("Tipo Afectacion"), 180);
    lista->AddColumn(QStringLiteral("Numero"), 130, common::ctString, Qt::AlignRight);
    lista->AddColumn(QStringLiteral("Bultos"), 100, common::ctString, Qt::AlignRight);
    lista->AddColumn(QStringLiteral("Peso Bruto"), 100, common::ctString, Qt::AlignRight);
    // Image 0 is the filled mark and image 1 the hollow one; this order must agree with the image
    // numbers the rows carry.
    lista->setSmallImages({marca(true), marca(false)});
}

Taso_cont_lineas::~Taso_cont_lineas() = default;

void Taso_cont_lineas::cargo_form(const QString &num)
{
    common::fillListView(ui->lista, ds::filasContenedorEnLineas(m_ds, num));
    ui->numero->setText(num);
}

} // namespace norva::ui
