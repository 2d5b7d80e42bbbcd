// Scans the include lines of src/ for the layering rules the build cannot see:
// includes that point up the layers, QtGui and QtWidgets outside the window
// code (and inside it, in the widget-free files of src/ui/), and C library
// headers outside the module that wraps the library.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

namespace {

// One include found in a source file. The first two fields are filled while the file is read, but
// project is set in a second pass, because a name can point to a file the walk has not reached
// yet.
struct Include
{
    // Counts from 1.
    int line = 0;
    QString name;    // as written between the brackets or quotes
    QString project; // the file under src/ it names, empty for an outside header
};

// One broken rule at one include line. The include and detail texts explain the case to a reader,
// while the tests compare the short key instead.
struct Violation
{
    QString file; // relative to src/
    int line = 0;
    QString include; // as written
    QString rule;
    QString detail;

    // For example "model/d.cpp:2 layers". The rows of rules_data spell out these strings, so a
    // change to the format or to a rule name must be made there too.
    QString key() const { return QStringLiteral("%1:%2 %3").arg(file).arg(line).arg(rule); }
};

// A library whose headers only some places may include.
struct Library
{
    QString rule;
    // Gets the name exactly as written in the include line, and is asked only about names that
    // matched no file of the tree.
    std::function<bool(const QString &header)> owns;
    QStringList homes; // folders ("common/db/") or single files
    // These take precedence over homes, so a file listed in both is treated as an outsider.
    QStringList away;  // files inside the homes that may not include it
};

// An entry that ends in a slash covers the whole folder; any other entry must equal the file path.
// The slash matters: "common/db/" covers "common/db/h.cpp" but not a file such as "common/dbx.h".
bool inside(const QString &file, const QStringList &homes)
{
    for (const QString &home : homes) {
        if (home.endsWith(QLatin1Char('/')) ? file.startsWith(home) : file == home)
            return true;
    }
    return false;
}

bool atHome(const QString &file, const Library &lib)
{
    return inside(file, lib.homes) && !lib.away.contains(file);
}

// ui -> exchange -> model -> common; common/widgets counts as common.
int layerOf(const QString &file)
{
    // The position in this list is the layer number, lowest first: "common/q.cpp" gives 0,
    // "model/d.cpp" 1 and "ui/w.h" 3. Reordering the entries changes which includes count as
    // pointing up.
    static const QStringList order = {QStringLiteral("common/"), QStringLiteral("model/"),
                                      QStringLiteral("exchange/"), QStringLiteral("ui/"), QStringLiteral("app/")};
    for (int i = 0; i < order.size(); ++i) {
        if (file.startsWith(order[i]))
            return i;
    }
    // A file outside these folders has no layer. As the includer it is exempt from the layers
    // rule, and as the target -1 is never above anything.
    return -1;
}

// widgetFree: the files of src/ui/ that build without QtGui and QtWidgets.
QList<Library> libraries(const QString &qtHeaders, const QStringList &widgetFree)
{
    // Both helpers return a lambda that copies its list, because the lambda lives on in
    // Library::owns long after the argument is gone.
    auto prefixed = [](QStringList prefixes) {
        return [prefixes](const QString &h) {
            return std::any_of(prefixes.begin(), prefixes.end(), [&](const QString &p) { return h.startsWith(p); });
        };
    };
    // Whole names only, so "zip.h" does not also catch a longer name or one with a folder in
    // front.
    auto named = [](QStringList names) { return [names](const QString &h) { return names.contains(h); }; };
    // A Qt class header (<QCursor>) belongs to the module whose folder holds it.
    auto qtGui = [qtHeaders](const QString &h) {
        // Names that carry the module are decided without looking at the disk.
        if (h.startsWith(QLatin1String("QtGui/")) || h.startsWith(QLatin1String("QtWidgets/"))
            || h == QLatin1String("QtGui") || h == QLatin1String("QtWidgets"))
            return true;
        // What is left to look up is a bare class name, so a name with a folder or an extension
        // stops here.
        if (!h.startsWith(QLatin1Char('Q')) || h.contains(QLatin1Char('/')) || h.contains(QLatin1Char('.')))
            return false;
        // QCursor is found in the QtGui folder and so belongs to the rule, while QString is in
        // neither folder and passes. The answer depends on qtHeaders being a real header folder.
        return QFileInfo::exists(qtHeaders + QStringLiteral("/QtGui/") + h)
               || QFileInfo::exists(qtHeaders + QStringLiteral("/QtWidgets/") + h);
    };
    // Only the first entry has exceptions; the others leave away empty. The rule texts appear in
    // the violation keys.
    return {
        {QStringLiteral("QtGui/QtWidgets"), qtGui,
         {QStringLiteral("app/"), QStringLiteral("ui/"), QStringLiteral("common/widgets/")}, widgetFree},
        {QStringLiteral("ODBC"),
         named({QStringLiteral("sql.h"), QStringLiteral("sqlext.h"), QStringLiteral("sqltypes.h"),
                QStringLiteral("sqlucode.h"), QStringLiteral("odbcinst.h")}),
         {QStringLiteral("common/db/")}},
        // xmlsec signs libxml2's tree, so its wrapper works on that tree too.
        {QStringLiteral("libxml2"), prefixed({QStringLiteral("libxml/")}),
         {QStringLiteral("common/xml/"), QStringLiteral("exchange/")}},
        {QStringLiteral("libcurl"), prefixed({QStringLiteral("curl/")}), {QStringLiteral("common/http/")}},
        {QStringLiteral("libzip"), named({QStringLiteral("zip.h"), QStringLiteral("zipconf.h")}),
         {QStringLiteral("common/zip/")}},
        {QStringLiteral("libxlsxwriter"), prefixed({QStringLiteral("xlsxwriter")}),
         {QStringLiteral("common/spreadsheet_writer.cpp")}},
        {QStringLiteral("OpenSSL"), prefixed({QStringLiteral("openssl/")}), {QStringLiteral("exchange/")}},
        {QStringLiteral("xmlsec"), prefixed({QStringLiteral("xmlsec/")}), {QStringLiteral("exchange/")}},
    };
}

// The include graph of one source folder, built completely in the constructor and only read
// afterwards. Files are known by their path relative to the root, such as "common/db/conn.h", the
// same form that the homes and the layer list use.
class SourceTree
{
public:
    explicit SourceTree(const QString &root)
        : m_root(QDir(root))
    {
        // Only blanks may stand before the #, so a line that starts with // does not match. The
        // second group holds the name: #include "../model/d.h" gives ../model/d.h.
        static const QRegularExpression includeLine(QStringLiteral("^\\s*#\\s*include\\s*([<\"])([^>\"]+)[>\"]"));
        QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString file = m_root.relativeFilePath(path);
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            // The entry is created even when the file turns out to have no includes, because
            // resolve() takes the keys as the list of project files.
            QList<Include> &includes = m_includes[file];
            int line = 0;
            while (!f.atEnd()) {
                // Lines without an include count too, so the number agrees with what an editor
                // shows.
                ++line;
                const QRegularExpressionMatch m = includeLine.match(QString::fromUtf8(f.readLine()));
                if (m.hasMatch())
                    includes.append({line, m.captured(2), QString()});
            }
        }
        // Resolving has to wait until the keys are complete. Done during the walk, a header not
        // yet visited would be taken for an outside one. Only the values change here, so the
        // iterators stay valid while resolve() looks up keys.
        for (auto it = m_includes.begin(); it != m_includes.end(); ++it) {
            for (Include &inc : it.value())
                inc.project = resolve(it.key(), inc.name);
        }
    }

    QStringList files() const
    {
        // The hash has no fixed order; sorting keeps the reports the same from run to run.
        QStringList list = m_includes.keys();
        list.sort();
        return list;
    }
    QList<Include> includes(const QString &file) const { return m_includes.value(file); }

    // The first chain of project headers from file to a header of the library.
    QStringList chainTo(const QString &file, const Library &lib) const
    {
        // Each search starts with an empty set, since files already visited for one library or
        // start file must still be visited for the next.
        QSet<QString> seen;
        return chainTo(file, lib, seen);
    }

private:
    // Tries the folder of the including file first and then the root, for quotes and brackets
    // alike. From model/d.cpp, <ui/w.h> is looked up as "model/ui/w.h" and then as "ui/w.h". An
    // empty result marks an outside header.
    QString resolve(const QString &from, const QString &name) const
    {
        // cleanPath removes the dots, so "../model/d.h" seen from common/q.cpp becomes "model/d.h"
        // and can match a key.
        const QString beside = QDir::cleanPath(QFileInfo(from).path() + QLatin1Char('/') + name);
        if (m_includes.contains(beside))
            return beside;
        const QString rooted = QDir::cleanPath(name);
        return m_includes.contains(rooted) ? rooted : QString();
    }

    // Depth-first search that returns the steps after file, ending with the library header, or an
    // empty list if none is reached. From common/db/conn.h, which includes handle.h, which
    // includes sqlext.h, the result is "common/db/handle.h", "sqlext.h".
    QStringList chainTo(const QString &file, const Library &lib, QSet<QString> &seen) const
    {
        // Ends include cycles and spares a second look at a header reached by two ways. Empty is
        // the right answer here: the first visit either found nothing or is still running further
        // up.
        if (seen.contains(file))
            return {};
        seen.insert(file);
        for (const Include &inc : m_includes.value(file)) {
            // An outside header ends the path; its own includes are not followed.
            if (inc.project.isEmpty()) {
                if (lib.owns(inc.name))
                    return {inc.name};
            } else if (QStringList rest = chainTo(inc.project, lib, seen); !rest.isEmpty()) {
                return QStringList{inc.project} + rest;
            }
        }
        return {};
    }

    QDir m_root;
    // A key that is present means that the file belongs to the tree, even if its list is empty.
    QHash<QString, QList<Include>> m_includes;
};

// Tests each include against the layer order and then against each library, so one line can give
// several violations. If model/d.cpp includes ui/w.h and that includes QWidget, both "layers" and
// "QtGui/QtWidgets" are reported.
QList<Violation> scan(const QString &root, const QString &qtHeaders, const QStringList &widgetFree)
{
    const SourceTree tree(root);
    const QList<Library> libs = libraries(qtHeaders, widgetFree);
    QList<Violation> found;
    for (const QString &file : tree.files()) {
        const int layer = layerOf(file);
        for (const Include &inc : tree.includes(file)) {
            // Includes within a layer or downwards are fine: model/d.cpp (1) may include
            // common/q.h (0) but not ui/w.h (3).
            if (!inc.project.isEmpty() && layerOf(inc.project) > layer && layer >= 0)
                found.append({file, inc.line, inc.name, QStringLiteral("layers"),
                              QStringLiteral("includes %1, a layer above").arg(inc.project)});
            for (const Library &lib : libs) {
                // A file at home may use the library directly or through other headers, so neither
                // check below applies to it.
                if (atHome(file, lib))
                    continue;
                // A project header that is not at home itself is not followed here. It gets its
                // own turn in the outer loop, so the offence is reported where it starts and not
                // again in each file that includes it.
                if (inc.project.isEmpty()) {
                    if (lib.owns(inc.name))
                        found.append({file, inc.line, inc.name, lib.rule,
                                      lib.away.contains(file)
                                          ? QStringLiteral("includes <%1> in a file of the widget-free library")
                                                .arg(inc.name)
                                          : QStringLiteral("includes <%1> outside %2")
                                                .arg(inc.name, lib.homes.join(u", "))});
                } else if (atHome(inc.project, lib)) {
                    // A header of the wrapping module, seen from outside, must keep the library to itself.
                    const QStringList chain = tree.chainTo(inc.project, lib);
                    // The last element is the library header. The detail shows the whole way to
                    // it, such as "common/db/conn.h -> common/db/handle.h -> sqlext.h".
                    if (!chain.isEmpty())
                        found.append({file, inc.line, inc.name, lib.rule,
                                      QStringLiteral("includes %1, which brings <%2> (%3)")
                                          .arg(inc.project, chain.last(),
                                               (QStringList{inc.project} + chain).join(u" -> "))});
                }
            }
        }
    }
    return found;
}

QString qtHeadersPath()
{
    return QLibraryInfo::path(QLibraryInfo::HeadersPath);
}

// The widget-free files of the small trees below.
const QStringList kSinWidgets = {QStringLiteral("ui/r.h"), QStringLiteral("ui/r.cpp")};

QStringList widgetFreeFiles()
{
    // NORVA_UI_RULES must expand to a string literal with paths relative to src/, separated by
    // commas without blanks, because they are compared as whole strings. Empty parts are dropped,
    // so a trailing comma adds no nameless file.
    return QStringLiteral(NORVA_UI_RULES).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

QString describe(const QList<Violation> &list)
{
    // Each violation starts on a new line after the caller's heading; an empty list gives an empty
    // text.
    QString text;
    for (const Violation &v : list)
        text += QStringLiteral("\n  src/%1:%2: %3: %4").arg(v.file).arg(v.line).arg(v.rule, v.detail);
    return text;
}

} // namespace

// Tries the checker on small made-up trees first and then runs it on the real sources. QtTest
// calls initTestCase before the other slots and skips them if it fails, and it runs rules() once
// for each row of rules_data.
class LayeringTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Without the Qt headers the class headers of QtGui would pass unseen.
        QVERIFY2(QFileInfo::exists(qtHeadersPath() + QStringLiteral("/QtWidgets/QWidget")),
                 qPrintable(QStringLiteral("Qt headers not found under ") + qtHeadersPath()));
    }

    // Each rule on a small tree: the files ("path: line; line") and the
    // violations expected ("path:line rule").
    void rules_data()
    {
        // The column names and types must match the QFETCH lines in rules().
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("down the layers")
            << QStringList{"ui/w.cpp: #include <exchange/s.h>; #include \"../model/d.h\"",
                           "exchange/s.h: #include <model/d.h>", "model/d.h: #include <common/q.h>",
                           "common/q.h: #include <QString>", "common/widgets/c.h: #include <common/q.h>"}
            << QStringList{};
        QTest::newRow("app includes everything")
            << QStringList{"app/main.cpp: #include <ui/w.h>; #include <QCursor>", "ui/w.h:"} << QStringList{};
        // "ui/w.h:" creates a file without includes. It has to exist, or <ui/w.h> would pass as an
        // outside header and break no rule. The semicolon starts a new line, hence the 2 in the
        // expected key.
        QTest::newRow("model includes ui") << QStringList{"model/d.cpp: #include <QString>; #include <ui/w.h>",
                                                          "ui/w.h:"}
                                           << QStringList{"model/d.cpp:2 layers"};
        QTest::newRow("common includes model beside it")
            << QStringList{"common/q.cpp: #include \"../model/d.h\"", "model/d.h:"}
            << QStringList{"common/q.cpp:1 layers"};
        QTest::newRow("exchange includes ui") << QStringList{"exchange/s.cpp: #include <ui/w.h>", "ui/w.h:"}
                                              << QStringList{"exchange/s.cpp:1 layers"};
        // Covers the ways to name a Qt header: QComboBox and QClipboard are found by looking in
        // the Qt folders, QtGui/QColor by its prefix. The files in ui/ and common/widgets/ are at
        // home and stay out of the expected list.
        QTest::newRow("widgets outside the window code")
            << QStringList{"model/d.cpp: #include <QComboBox>", "common/q.cpp: #include <QtGui/QColor>",
                           "exchange/s.cpp: #include <QClipboard>", "ui/w.cpp: #include <QWidget>",
                           "common/widgets/c.cpp: #include <QtWidgets/QComboBox>"}
            << QStringList{"common/q.cpp:1 QtGui/QtWidgets", "exchange/s.cpp:1 QtGui/QtWidgets",
                           "model/d.cpp:1 QtGui/QtWidgets"};
        // Pointing down to common is allowed by the layers; what breaks the rule is the QComboBox
        // that comes along.
        QTest::newRow("a control header seen from the model")
            << QStringList{"model/d.cpp: #include <common/widgets/c.h>", "common/widgets/c.h: #include <QComboBox>"}
            << QStringList{"model/d.cpp:1 QtGui/QtWidgets"};
        QTest::newRow("C headers at home")
            << QStringList{"common/db/h.cpp: #include <sql.h>; #include <sqlext.h>",
                           "common/xml/x.cpp: #include <libxml/tree.h>", "common/http/c.cpp: #include <curl/curl.h>",
                           "common/zip/z.cpp: #include <zip.h>",
                           "common/spreadsheet_writer.cpp: #include <xlsxwriter.h>",
                           "exchange/s.cpp: #include <openssl/evp.h>; #include <xmlsec/xmlsec.h>"}
            << QStringList{};
        QTest::newRow("C headers away from home")
            << QStringList{"model/d.cpp: #include <sqltypes.h>", "common/q.cpp: #include <libxml/parser.h>",
                           "exchange/s.cpp: #include <curl/curl.h>", "common/db/h.cpp: #include <zip.h>",
                           "common/celdas.cpp: #include <xlsxwriter.h>", "model/m.cpp: #include <openssl/bio.h>",
                           "ui/w.cpp: #include <xmlsec/crypto.h>"}
            << QStringList{"common/celdas.cpp:1 libxlsxwriter", "common/db/h.cpp:1 libzip", "common/q.cpp:1 libxml2",
                           "exchange/s.cpp:1 libcurl", "model/d.cpp:1 ODBC", "model/m.cpp:1 OpenSSL",
                           "ui/w.cpp:1 xmlsec"};
        QTest::newRow("a module header that leaks its library")
            << QStringList{"model/d.h: #include <QString>; #include <common/db/conn.h>",
                           "common/db/conn.h: #include \"handle.h\"", "common/db/handle.h: #include <sqlext.h>",
                           "common/db/conn.cpp: #include \"handle.h\""}
            << QStringList{"model/d.h:2 ODBC"};
        // The same module passes once only its .cpp includes handle.h, since nothing reachable
        // from conn.h is an ODBC header.
        QTest::newRow("a module header that keeps its library")
            << QStringList{"model/d.h: #include <common/db/conn.h>", "common/db/conn.h: #include \"error.h\"",
                           "common/db/error.h: #include <QString>", "common/db/conn.cpp: #include \"handle.h\"",
                           "common/db/handle.h: #include <sql.h>"}
            << QStringList{};
        QTest::newRow("commented out") << QStringList{"model/d.cpp: // #include <sql.h>"} << QStringList{};
        QTest::newRow("widget-free files of the windows")
            << QStringList{"ui/r.cpp: #include \"r.h\"; #include <QString>; #include <model/d.h>",
                           "ui/r.h: #include <QStringList>", "model/d.h:", "ui/w.cpp: #include \"r.h\"; #include <QWidget>"}
            << QStringList{};
        // ui/ is a home of the widgets, but kSinWidgets takes these two files out of it.
        QTest::newRow("a widget in a widget-free file")
            << QStringList{"ui/r.cpp: #include <QString>; #include <QDialog>", "ui/r.h: #include <QtGui/QColor>"}
            << QStringList{"ui/r.cpp:2 QtGui/QtWidgets", "ui/r.h:1 QtGui/QtWidgets"};
        // ui/w.h and ui/c.h may use widgets, so the search goes through both and blames ui/r.h,
        // where they enter the widget-free file.
        QTest::newRow("a window header in a widget-free file")
            << QStringList{"ui/r.h: #include <ui/w.h>", "ui/w.h: #include \"c.h\"", "ui/c.h: #include <QComboBox>"}
            << QStringList{"ui/r.h:1 QtGui/QtWidgets"};
    }

    void rules()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, expected);
        // A new folder for each row, removed with its files when the function ends, so rows cannot
        // see each other's files.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const QString &spec : files) {
            // The first colon ends the path, and the rest is the content of the file.
            const qsizetype colon = spec.indexOf(QLatin1Char(':'));
            const QString path = dir.filePath(spec.left(colon));
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Each piece becomes one line, which fixes the line numbers in the expected keys. A
            // spec with nothing after the colon still writes one blank line.
            for (const QString &line : spec.mid(colon + 1).split(QLatin1Char(';')))
                f.write(line.trimmed().toUtf8() + '\n');
        }
        QStringList keys;
        const QList<Violation> found = scan(dir.path(), qtHeadersPath(), kSinWidgets);
        for (const Violation &v : found)
            keys.append(v.key());
        // Both lists are sorted, so a row may name its violations in any order, but a missing,
        // extra or doubled one still fails.
        keys.sort();
        expected.sort();
        QVERIFY2(keys == expected, qPrintable(QStringLiteral("found:") + describe(found)));
    }

    void sourceTreeKeepsTheRules()
    {
        // A list that lost its files would let every widget include pass.
        const QStringList widgetFree = widgetFreeFiles();
        // One known entry shows that the list arrived with its contents and in the expected form.
        QVERIFY(widgetFree.contains(QStringLiteral("ui/ds/ds_checks.h")));
        // The exceptions match by exact path, so a renamed file would drop out of the rule
        // silently if it were not caught here.
        for (const QString &file : widgetFree)
            QVERIFY2(QFileInfo::exists(QStringLiteral(NORVA_SOURCE_DIR "/") + file), qPrintable(file));
        const QList<Violation> found = scan(QStringLiteral(NORVA_SOURCE_DIR), qtHeadersPath(), widgetFree);
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("layering rules broken:") + describe(found)));
    }
};

// Only files are read, so no window system is needed.
QTEST_GUILESS_MAIN(LayeringTest)
#include "layering_test.moc"
