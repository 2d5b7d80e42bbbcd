/*
 * Collects the cells of an export in a list and hands the whole list to WriteSpreadsheet. Callers
 * either append cells or address them by column and row, which scans the list from the start. The
 * finished workbook goes to a temporary file that the desktop opens, or to a folder and name the
 * caller chooses.
 */
#include "celdas.h"

#include "desktop_services.h"
#include "folders.h"
#include "spreadsheet_writer.h"

#include <QDir>
#include <QTemporaryFile>

namespace norva::common {

void TCelda::inicializo()
{
    *this = TCelda();
}

void TCelda::TodosLosBordes()
{
    BordeArriba = BordeAbajo = BordeDerecha = BordeIzquierda = true;
    BordeAncho = 2;
}

QString TCelda::Color2Hex(TColor color)
{
    // TColor holds red in its lowest octet, so the octets come out from low to high: 0x00112233
    // gives "332211".
    const auto hex = [](quint32 v) { return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); };
    return hex(color) + hex(color >> 8) + hex(color >> 16);
}

// The reference points into the list; a later Add may move the cells, so finish with it first.
TCelda &TCeldas::Add()
{
    m_items.append(TCelda());
    return m_items.last();
}

TCelda *TCeldas::get_celdaXColumnaFila(int col, int fil)
{
    for (TCelda &c : m_items) {
        if (c.Columna == col && c.Linea == fil)
            return &c;
    }
    return nullptr;
}

TCelda &TCeldas::CeldaXColumnaFila(int Columna, int Fila)
{
    if (TCelda *found = get_celdaXColumnaFila(Columna, Fila))
        return *found;
    // The new cell keeps sheet 0, the default of TCelda.
    TCelda &c = Add();
    c.Columna = Columna;
    c.Linea = Fila;
    return c;
}

void TCeldas::formatoPorColumna(int Columna, const QString &formato)
{
    for (TCelda &c : m_items) {
        if (c.Columna == Columna && c.Linea != 0)
            c.formato = formato;
    }
}

QString TCeldas::MuestroPlanilla() const
{
    // The temporary file reserves a name no other export can take.
    QTemporaryFile file(QDir(TempFolder()).filePath(QStringLiteral("planilla-XXXXXX.xlsx")));
    // The file must outlive this function, since another program reads it.
    file.setAutoRemove(false);
    if (!file.open())
        throw SpreadsheetError(QStringLiteral("cannot create a file in %1: %2")
                                   .arg(TempFolder(), file.errorString())
                                   .toStdString());
    const QString path = file.fileName();
    // Closed but not removed, so the name stays taken while the workbook is written by path.
    file.close();
    try {
        WriteSpreadsheet(*this, path);
    } catch (...) {
        // A failed write leaves no partial workbook behind; the error goes on to the caller.
        QFile::remove(path);
        throw;
    }
    if (!desktopOpener().open(path))
        throw SpreadsheetError(QStringLiteral("cannot open %1 with the default program")
                                   .arg(path)
                                   .toStdString());
    return path;
}

void TCeldas::GuardoPlanillaEnCarpeta(const QString &rutaCarpeta, const QString &nombreArchivo) const
{
    WriteSpreadsheet(*this, QDir(rutaCarpeta).filePath(nombreArchivo + QStringLiteral(".xlsx")));
}

} // namespace norva::common
