#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace norva::ui {

// A refused action, as every check of a window returns it: the messages shown
// one after the other (none when the user has already answered a question)
// and the object name of the control to focus, empty to leave the focus where
// it is.
struct Rechazo
{
    QStringList mensajes;
    QString foco;

    bool operator==(const Rechazo &) const = default;
};

// A refusal with one message.
inline Rechazo rechazo(const QString &mensaje, const QString &foco = QString())
{
    return Rechazo{QStringList{mensaje}, foco};
}

// Nothing when the condition holds, else a refusal with one message.
inline std::optional<Rechazo> exijo(bool cumplido, const QString &mensaje, const QString &foco = QString())
{
    if (cumplido)
        return std::nullopt;
    return rechazo(mensaje, foco);
}

} // namespace norva::ui
