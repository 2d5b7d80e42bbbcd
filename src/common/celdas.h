#pragma once

#include <QList>
#include <QString>

#include <stdexcept>

namespace norva::common {

// A Windows colour value: 0x00BBGGRR.
using TColor = quint32;

class SpreadsheetError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One cell of a spreadsheet to be written, with its content and format.
struct TCelda
{
    int Hoja = 0;         // sheet, from 0
    QString NombreHoja;   // names the sheet when its first cell has it
    int Columna = 0;      // from 0
    int Linea = 0;        // row, from 0
    TColor Color = 0;     // background; 0 = none
    QString Contenido;
    int TextoTamano = 0;  // font size; 0 = default
    bool TextoNegrita = false;
    TColor TextoColor = 0; // 0 = default
    QString Formula;      // written instead of Contenido when not empty
    TColor BordeColor = 0; // 0 = black
    int BordeAncho = 0;   // border weight: 1 hairline, 2 thin, -4138 medium, 4 thick
    bool BordeArriba = false;
    bool BordeAbajo = false;
    bool BordeDerecha = false;
    bool BordeIzquierda = false;
    double AnchoColumna = 0; // 0 = unchanged
    double AltoFila = 0;     // 0 = unchanged
    // Number format; "@" = text; "dd/mm/aaaa" = a content written day/month/year, shown as a date.
    QString formato;

    void inicializo();
    void TodosLosBordes();
    // Six capital hexadecimal digits: red, green, blue.
    static QString Color2Hex(TColor color);
};

// The cells of one export, in the order they are written.
class TCeldas
{
public:
    TCelda &Add();
    int Count() const { return m_items.size(); }
    TCelda &GetItem(int index) { return m_items[index]; }
    const TCelda &GetItem(int index) const { return m_items.at(index); }
    void SetItem(int index, const TCelda &value) { m_items[index] = value; }

    // The first cell at that column and row (any sheet); nullptr when none.
    TCelda *get_celdaXColumnaFila(int col, int fil);
    // That cell, or a new empty one at that column and row.
    TCelda &CeldaXColumnaFila(int Columna, int Fila);
    // Sets formato of every cell of the column except those of row 0.
    void formatoPorColumna(int Columna, const QString &formato);

    // Writes the workbook to a new file in the temporary folder and opens it
    // with the desktop's default program; returns the file. Throws SpreadsheetError.
    QString MuestroPlanilla() const;
    // Writes the workbook as rutaCarpeta/nombreArchivo.xlsx.
    void GuardoPlanillaEnCarpeta(const QString &rutaCarpeta, const QString &nombreArchivo) const;

private:
    QList<TCelda> m_items;
};

} // namespace norva::common
