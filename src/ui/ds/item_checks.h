#pragma once

#include <common/list_row.h>
#include <ui/rechazo.h>

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace norva::model {
class ds_cabezal;
class tamano_cont;
} // namespace norva::model

// What the container, document and country dialogs decide, free of widgets:
// the ordered checks of their OK and the rows of the container lists. The
// dialogs read their controls into these and apply the answers.
namespace norva::ui::ds {

// The container number of the masked edit with nothing typed: the letter and
// digit places blank, the two "-" kept.
QString numeroContenedorVacio();

// Whether every place of the owner code and of the serial of a container
// number (blanks as spaces) is typed; the check digit is not looked at.
bool numeroCompleto(const QString &numero);

// The question asked when the check digit typed into the container number
// (owner code, serial and digit separated by "-") differs from the computed
// one; nothing when they agree. A blank digit reads as 0.
std::optional<QString> avisoDigitoControl(const QString &numero);

// The container dialog as the user left it.
struct ContenedorOk
{
    QString numero;            // the masked text, blanks as spaces
    bool nuevo = false;        // the number can be typed (a new container)
    bool tamanoElegido = false;
};

// The ordered checks of the container dialog's OK; the first refusal ends
// them. A new container's number must have its owner code and serial whole. confirma asks the check digit question (true: go on); existe answers
// whether the DS already holds a container with that number. Both are asked
// only for a new container.
std::optional<Rechazo> controloContenedor(const ContenedorOk &f,
                                               const std::function<bool(const QString &)> &confirma,
                                               const std::function<bool(const QString &)> &existe);

// OK of the attached document dialog: a line (0 for the DS as a whole) and a
// document kind must be chosen. linea is -1 and tipoElegido false when none is.
std::optional<Rechazo> controloDocumento(int linea, bool tipoElegido);

// OK of the country dialog: a country must be chosen.
std::optional<Rechazo> controloPais(bool elegido);

// OK of the dialog that adds a container of the DS: one must be chosen.
std::optional<Rechazo> controloContenedorElegido(bool elegido);

// The texts of the line choice of the document dialog: "000" for the DS as a
// whole, then "001", "002", ... one per line.
QStringList lineasDocumento(int cantidadLineas);

// The rows of the container usage view for container num: one per
// association of every line, in line and association order, image 0 when the
// association links num and 1 otherwise. None when num is not a container of ds.
QList<common::ListRow> filasContenedorEnLineas(const model::ds_cabezal &ds, const QString &num);

// The rows of the container list: number, size name and the first two seals.
QList<common::ListRow> filasContenedores(const model::ds_cabezal &ds, const model::tamano_cont &tamanos);

} // namespace norva::ui::ds
