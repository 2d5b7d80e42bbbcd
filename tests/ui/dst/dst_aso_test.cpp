#include "support/controles.h"
#include "support/modal_script.h"
#include "support/recording_presenter.h"
#include "support/test_main.h"
#include "support/ui_fixture.h"

#include <common/widgets/list_view_ex.h>
#include <model/ds_cabezal.h>
#include <ui/consulta_servicio.h>
#include <ui/dst/dst_aso_checks.h>
#include <ui/dst/dst_aso_detalle.h>
#include <ui/dst/dst_aso_manif.h>
#include <ui_dst_aso_detalle.h>
#include <ui_dst_aso_manif.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using norva::test::nombreFoco;
using norva::test::tipeo;

using namespace norva;
using test::PresenterCall;

namespace {

void muestro(QDialog &d)
{
    d.show();
    d.activateWindow();
    QApplication::processEvents();
}

// An association as "linea_ds/orden conocimiento-linea bultos tipo_reg".
QString describo(const model::ds_asociacion_dst &a)
{
    return QStringLiteral("%1/%2 %3-%4 %5 %6")
        .arg(a.linea_ds)
        .arg(a.orden)
        .arg(a.conocimiento)
        .arg(a.linea)
        .arg(a.bultos)
        .arg(a.tipo_reg);
}

QStringList describo(const model::ds_asociaciones_dst &asos, int desde = 0)
{
    QStringList r;
    for (int i = desde; i < asos.Count(); ++i)
        r.append(describo(*asos.getitem(i)));
    return r;
}

// The DST data answer listing bill lines (conocimiento, linea) of warehouse
// 1402 and transport type 7.
QByteArray respuestaDst(const QList<std::pair<int, int>> &lineas)
{
    QByteArray filas;
    for (const auto &[conoc, linea] : lineas)
        filas += QStringLiteral("<ROW><RECINTO>1402</RECINTO><TIPO_TRANSPORTE>7</TIPO_TRANSPORTE>"
                                "<CONOCIMIENTO>%1</CONOCIMIENTO><LINEA_CONOCIMIENTO>%2</LINEA_CONOCIMIENTO></ROW>")
                     .arg(conoc)
                     .arg(linea)
                     .toUtf8();
    return "<DATOS><DST><ROW_CABEZAL><ROWSET_ASOCCAB>" + filas + "</ROWSET_ASOCCAB></ROW_CABEZAL></DST></DATOS>";
}

QByteArray respuestaManifiesto(const QString &total, const QString &usados)
{
    return QStringLiteral("<R><FILA_MANIFIESTO><CONOCIMIENTO><FILA><LINEA_CONOCIMIENTO><FILA>"
                          "<CGLinTotBul>%1</CGLinTotBul><CGLinBulUsa>%2</CGLinBulUsa>"
                          "</FILA></LINEA_CONOCIMIENTO></FILA></CONOCIMIENTO></FILA_MANIFIESTO></R>")
        .arg(total, usados)
        .toUtf8();
}

ui::PedidoServicio ok(const QByteArray &cuerpo)
{
    ui::PedidoServicio p;
    p.estado = 200;
    p.cuerpo = cuerpo;
    return p;
}

void elijoLinea(ui::TfrmAsoDstManif &w, int linea)
{
    common::TListViewEx *lista = w.ui->lineas_ds;
    QTreeWidgetItem *item = lista->Item(linea - 1);
    lista->setCurrentItem(item);
    item->setSelected(true);
    Q_EMIT lista->itemClicked(item, 0);
}

void elijoAsociacion(ui::TfrmAsoDstManif &w, int orden)
{
    common::TListViewEx *lista = w.ui->asociaciones;
    QTreeWidgetItem *item = lista->Item(orden - 1);
    lista->setCurrentItem(item);
    item->setSelected(true);
}

} // namespace

class DstAsoTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::UiBase> m_base;

    ui::ObjetosCompartidos &objetos() { return m_base->objetos(); }
    model::ds_cabezal &ds() { return *objetos().ds_cabezal; }

    // A numbered DST of the given lines (their packages).
    void dst(const QList<double> &bultos)
    {
        ds().Inicializar();
        ds().numero = QStringLiteral("DST-77");
        ds().ds = 77;
        ds().AnoEnv = 2026;
        ds().CodAdu = test::semilla::aduanaCatorce;
        ds().TpoTmt = QStringLiteral("Z");
        ds().ManDes = QStringLiteral("M,1 2");
        ds().FechaManDes = QStringLiteral("20260310");
        ds().tipo_transp = 6;
        ds().depo_manif = test::semilla::depositoCatorceA;
        for (int i = 0; i < bultos.size(); ++i) {
            model::ds_linea *l = ds().lineas.Add();
            l->Descripcion = QStringLiteral("MERCADERIA %1").arg(i + 1);
            l->CntBul = bultos.at(i);
        }
    }

private Q_SLOTS:
    void initTestCase() { m_base = std::make_unique<test::UiBase>(QStringLiteral("DSTASO")); }
    void cleanupTestCase() { m_base.reset(); }

    // Each DST line takes what it still lacks from the bill lines in order,
    // as long as they have a free balance; existing associations count.
    void distribucion_data()
    {
        QTest::addColumn<QList<double>>("lineas");
        QTest::addColumn<QList<double>>("saldos");          // bill lines 100-1, 101-1, ...
        QTest::addColumn<QList<double>>("existentes");      // packages already associated, line 1 then 2
        QTest::addColumn<QStringList>("nuevas");
        QTest::addColumn<QList<double>>("saldosFinales");

        QTest::newRow("saldos menores") << QList<double>{10} << QList<double>{6, 8} << QList<double>{}
                                        << QStringList{QStringLiteral("1/1 100-1 6 A"), QStringLiteral("1/2 101-1 4 A")}
                                        << QList<double>{0, 4};
        QTest::newRow("saldo igual") << QList<double>{10} << QList<double>{10} << QList<double>{}
                                     << QStringList{QStringLiteral("1/1 100-1 10 A")} << QList<double>{0};
        QTest::newRow("saldo mayor") << QList<double>{10} << QList<double>{25, 5} << QList<double>{}
                                     << QStringList{QStringLiteral("1/1 100-1 10 A")} << QList<double>{15, 5};
        QTest::newRow("varias lineas") << QList<double>{10, 5} << QList<double>{6, 8} << QList<double>{}
                                       << QStringList{QStringLiteral("1/1 100-1 6 A"), QStringLiteral("1/2 101-1 4 A"),
                                                      QStringLiteral("2/1 101-1 4 A")}
                                       << QList<double>{0, 0};
        QTest::newRow("asociada en parte") << QList<double>{10} << QList<double>{6} << QList<double>{7}
                                           << QStringList{QStringLiteral("1/2 100-1 3 A")} << QList<double>{3};
        QTest::newRow("ya completa") << QList<double>{10, 4} << QList<double>{6} << QList<double>{10, 0}
                                     << QStringList{QStringLiteral("2/1 100-1 4 A")} << QList<double>{2};
        QTest::newRow("sin saldo") << QList<double>{10} << QList<double>{0, -2} << QList<double>{}
                                   << QStringList() << QList<double>{0, -2};
    }

    void distribucion()
    {
        QFETCH(QList<double>, lineas);
        QFETCH(QList<double>, saldos);
        QFETCH(QList<double>, existentes);
        QFETCH(QStringList, nuevas);
        QFETCH(QList<double>, saldosFinales);

        dst(lineas);
        for (int i = 0; i < existentes.size(); ++i) {
            if (existentes.at(i) <= 0)
                continue;
            model::ds_asociacion_dst *a = ds().asociaciones_dst.add();
            a->linea_ds = i + 1;
            a->orden = 1;
            a->conocimiento = 99;
            a->linea = 9;
            a->bultos = existentes.at(i);
        }
        const int antes = ds().asociaciones_dst.Count();
        ui::dst::TLineas manif;
        for (int j = 0; j < saldos.size(); ++j)
            manif.get_linea(100 + j, 1).saldo = saldos.at(j);

        ui::dst::distribuyo_bultos(ds(), manif);
        QCOMPARE(describo(ds().asociaciones_dst, antes), nuevas);
        QList<double> finales;
        for (int j = 0; j < manif.Count(); ++j)
            finales.append(manif.get_item(j).saldo);
        QCOMPARE(finales, saldosFinales);

        // A second run finds nothing more to give.
        const int despues = ds().asociaciones_dst.Count();
        ui::dst::distribuyo_bultos(ds(), manif);
        QCOMPARE(ds().asociaciones_dst.Count(), despues);
    }

    // "Descargar DNA" through the window: the services are asked with every
    // value encoded, the header shows the last row's warehouse and transport.
    void descargaDna()
    {
        dst({10});
        test::ScopedRecordingPresenter mensajes;
        ui::TfrmAsoDstManif w(objetos());
        w.cargo_form();
        QStringList urls;
        w.setPedido([&urls](const QString &url) {
            urls.append(url);
            if (url.contains(QLatin1String("/ws/wsnorva.exe?")))
                return ok(respuestaDst({{12, 1}, {12, 2}, {12, 1}}));
            return ok(url.endsWith(QLatin1String(",12,1")) ? respuestaManifiesto(QStringLiteral("8"), QStringLiteral("2"))
                                                           : respuestaManifiesto(QStringLiteral("9.5"), QStringLiteral("0")));
        });
        w.SpeedButton1Click();

        QVERIFY(mensajes->calls().isEmpty());
        QCOMPARE(urls.size(), 3);
        QVERIFY2(urls.at(0).endsWith(QLatin1String("/ws/wsnorva.exe?ano_ds=2026&num_ds=77&dest=SI")), qPrintable(urls.at(0)));
        // A "," or blank in the manifest cannot shift the positional fields.
        QVERIFY2(urls.at(1).endsWith(QLatin1String("/ws/afMicXml.exe?7,1,M%2C1%202,1402,20260310,12,1")), qPrintable(urls.at(1)));
        QVERIFY2(urls.at(2).endsWith(QLatin1String("/ws/afMicXml.exe?7,1,M%2C1%202,1402,20260310,12,2")), qPrintable(urls.at(2)));
        QCOMPARE(describo(ds().asociaciones_dst), (QStringList{QStringLiteral("1/1 12-1 6 A"), QStringLiteral("1/2 12-2 4 A")}));
        QCOMPARE(w.ui->cod_depo->currentText(), QStringLiteral("1402"));
        QCOMPARE(w.ui->lineas_ds->Item(0)->ImageIndex(), 2);
    }

    void descargaSinLineas()
    {
        dst({10});
        test::ScopedRecordingPresenter mensajes;
        ui::TfrmAsoDstManif w(objetos());
        w.cargo_form();
        int pedidos = 0;
        w.setPedido([&pedidos](const QString &) {
            ++pedidos;
            return ok(respuestaDst({}));
        });
        w.SpeedButton1Click();
        QCOMPARE(pedidos, 1);
        QCOMPARE(mensajes->texts(PresenterCall::Kind::Error),
                 QStringList{QStringLiteral("No hay asociaciones al cabezal de esta DST")});
        QCOMPARE(ds().asociaciones_dst.Count(), 0);
    }

    // OK of the detail dialog takes only positive numbers, checked in the
    // order of the controls.
    void detalle_data()
    {
        QTest::addColumn<QString>("conoc");
        QTest::addColumn<QString>("linea");
        QTest::addColumn<QString>("bultos");
        QTest::addColumn<QString>("foco");
        const QString ninguno;
        QTest::newRow("correcto") << QStringLiteral("12") << QStringLiteral("3") << QStringLiteral("4.5") << ninguno;
        QTest::newRow("conocimiento vacio") << QString() << QStringLiteral("3") << QStringLiteral("4") << QStringLiteral("conoc");
        QTest::newRow("conocimiento cero") << QStringLiteral("0") << QStringLiteral("3") << QStringLiteral("4") << QStringLiteral("conoc");
        QTest::newRow("conocimiento negativo") << QStringLiteral("-5") << QStringLiteral("3") << QStringLiteral("4") << QStringLiteral("conoc");
        QTest::newRow("conocimiento texto") << QStringLiteral("12a") << QStringLiteral("3") << QStringLiteral("4") << QStringLiteral("conoc");
        QTest::newRow("linea vacia") << QStringLiteral("12") << QString() << QStringLiteral("4") << QStringLiteral("linea");
        QTest::newRow("linea con decimales") << QStringLiteral("12") << QStringLiteral("1.5") << QStringLiteral("4") << QStringLiteral("linea");
        QTest::newRow("bultos cero") << QStringLiteral("12") << QStringLiteral("3") << QStringLiteral("0") << QStringLiteral("bultos");
        QTest::newRow("bultos negativos") << QStringLiteral("12") << QStringLiteral("3") << QStringLiteral("-1") << QStringLiteral("bultos");
        QTest::newRow("bultos texto") << QStringLiteral("12") << QStringLiteral("3") << QStringLiteral("x") << QStringLiteral("bultos");
    }

    void detalle()
    {
        QFETCH(QString, conoc);
        QFETCH(QString, linea);
        QFETCH(QString, bultos);
        QFETCH(QString, foco);

        test::ScopedRecordingPresenter mensajes;
        model::ds_asociacion_dst aso;
        aso.conocimiento = 7;
        aso.linea = 8;
        aso.bultos = 9;
        ui::Tfrmdetalle_aso_dst d(objetos());
        d.aso = &aso;
        d.cargo_form();
        QCOMPARE(d.ui->bultos->text(), QStringLiteral("          9.000"));
        muestro(d);
        tipeo(d.ui->conoc, conoc);
        tipeo(d.ui->linea, linea);
        tipeo(d.ui->bultos, bultos);
        QTest::mouseClick(d.ui->botonOk, Qt::LeftButton);

        if (foco.isEmpty()) {
            QCOMPARE(d.result(), int(QDialog::Accepted));
            QVERIFY(mensajes->calls().isEmpty());
            QCOMPARE(describo(aso), QStringLiteral("0/0 12-3 4.5 "));
        } else {
            QVERIFY(d.isVisible());
            QCOMPARE(mensajes->texts(PresenterCall::Kind::Error).size(), 1);
            QCOMPARE(nombreFoco(d), foco);
            QCOMPARE(describo(aso), QStringLiteral("0/0 7-8 9 "));
        }
    }

    // Adding by hand, cancelling an addition, marking, deleting (a numbered
    // one is kept as "B", the others renumbered) and saving with "Aceptar".
    void manualYBaja()
    {
        dst({10, 5});
        test::ScopedRecordingPresenter mensajes;
        test::ScopedModalScript script;
        ui::TfrmAsoDstManif w(objetos());
        w.cargo_form();
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Asociaciones Dst-Manifiesto - DST: DST-77"));
        QCOMPARE(w.ui->fecha->displayText(), QStringLiteral("10/03/2026"));

        // Nothing without a selected line.
        w.Agregar1Click();
        QCOMPARE(script->shown().size(), 0);

        elijoLinea(w, 1);
        auto agrego = [&](const QString &conoc, const QString &linea, const QString &bultos) {
            script->then([=](QDialog &d) {
                auto &det = static_cast<ui::Tfrmdetalle_aso_dst &>(d);
                QVERIFY(det.ui->conoc->text().isEmpty());
                det.ui->conoc->setText(conoc);
                det.ui->linea->setText(linea);
                det.ui->bultos->setText(bultos);
                det.accept();
            });
            w.Agregar1Click();
        };
        agrego(QStringLiteral("11"), QStringLiteral("1"), QStringLiteral("3"));
        agrego(QStringLiteral("12"), QStringLiteral("2"), QStringLiteral("4"));
        agrego(QStringLiteral("13"), QStringLiteral("3"), QStringLiteral("2"));
        script->thenReject();
        w.Agregar1Click();
        QCOMPARE(script->pending(), 0);
        QCOMPARE(describo(ds().asociaciones_dst),
                 (QStringList{QStringLiteral("1/1 11-1 3 A"), QStringLiteral("1/2 12-2 4 A"), QStringLiteral("1/3 13-3 2 A")}));
        QCOMPARE(w.ui->asociaciones->ItemCount(), 3);
        QCOMPARE(w.ui->asociaciones->Item(0)->text(0), QStringLiteral("0011"));
        QCOMPARE(w.ui->lineas_ds->Item(0)->ImageIndex(), 1);

        // The first is registered; deleting it keeps it for cancelling at customs.
        elijoAsociacion(w, 1);
        w.Numerada1Click();
        QCOMPARE(ds().asociaciones_dst.getitem(0)->tipo_reg, QString());
        elijoAsociacion(w, 1);
        w.Eliminar1Click();
        // The second is not: it goes, the third becomes the second.
        elijoAsociacion(w, 2);
        w.Eliminar1Click();
        QCOMPARE(describo(ds().asociaciones_dst),
                 (QStringList{QStringLiteral("1/1 11-1 3 B"), QStringLiteral("1/2 13-3 2 A")}));
        QCOMPARE(w.ui->asociaciones->ItemCount(), 2);
        QCOMPARE(w.ui->asociaciones->Item(0)->text(3), QStringLiteral("B"));

        // Cancelling a change leaves the association as it was.
        elijoAsociacion(w, 2);
        script->then([](QDialog &d) {
            auto &det = static_cast<ui::Tfrmdetalle_aso_dst &>(d);
            QCOMPARE(det.ui->conoc->text(), QStringLiteral("  13"));
            det.ui->conoc->setText(QStringLiteral("99"));
            det.reject();
        });
        w.Modificar1Click();
        QCOMPARE(describo(*ds().asociaciones_dst.getitem(1)), QStringLiteral("1/2 13-3 2 A"));

        QTest::mouseClick(w.ui->botonOk, Qt::LeftButton);
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(mensajes->calls().isEmpty());
        const int id = ds().Id;
        QVERIFY(id > 0);
        ds().Inicializar();
        QVERIFY(ds().Cargo(id));
        QCOMPARE(describo(ds().asociaciones_dst),
                 (QStringList{QStringLiteral("1/1 11-1 3 B"), QStringLiteral("1/2 13-3 2 A")}));
        QVERIFY(ds().asociaciones_dst.getitem(0)->numerado);
        QCOMPARE(ds().asociaciones_dst.getitem(0)->estado, 2);
        QCOMPARE(ds().ManDes, QStringLiteral("M,1 2"));
        QCOMPARE(ds().FechaManDes, QStringLiteral("20260310"));
        QCOMPARE(ds().depo_manif, test::semilla::depositoCatorceA);
        QCOMPARE(ds().tipo_transp, 6);
    }

    void nombresAccesiblesYPantalla()
    {
        dst({10, 5});
        model::ds_asociacion_dst *a = ds().asociaciones_dst.add();
        a->linea_ds = 1;
        a->orden = 1;
        a->conocimiento = 12;
        a->linea = 1;
        a->bultos = 6;
        a->tipo_reg = QStringLiteral("A");
        ui::TfrmAsoDstManif w(objetos());
        w.cargo_form();
        w.show();
        elijoLinea(w, 1);
        QCOMPARE(test::sinNombreAccesible(&w), QStringList());
        ui::Tfrmdetalle_aso_dst d(objetos());
        QCOMPARE(test::sinNombreAccesible(&d), QStringList());
        test::guardoPantalla(&w, QStringLiteral("asociaciones_dst"));
    }
};

NORVA_DB_WIDGET_TEST_MAIN(DstAsoTest)
#include "dst_aso_test.moc"
