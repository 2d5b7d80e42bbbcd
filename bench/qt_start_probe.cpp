// The floor of the program's start: a minimal Qt program that shows an empty
// main window of the given size and reports it drawn, as the program's probe does.
#include "primer_dibujo.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    norva::bench::PrimerDibujo aviso;
    app.installEventFilter(&aviso);
    QMainWindow ventana;
    if (argc >= 3)
        ventana.resize(QString::fromLatin1(argv[1]).toInt(), QString::fromLatin1(argv[2]).toInt());
    ventana.show();
    return QApplication::exec();
}
