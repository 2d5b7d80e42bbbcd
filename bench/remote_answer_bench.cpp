// Reading a large answer of the remote data service into a query's rows, next
// to the floor: libxml2 parsing the same text into its tree. The two are timed
// in pairs (floor, path; then path, floor: the order turns every repetition,
// so neither always runs on a warm cache), and the median of the pairwise
// ratios is printed.
#include <common/xml/remote_answer.h>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Columns of every kind the answer knows; each record gives values for the
// columns its shape names.
QString answerOf(int columns, int records, int valuesPerRecord)
{
    static const char *const types[] = {"ftString", "ftInteger", "ftFloat", "ftDate", "ftString"};
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Answer><Fields>");
    for (int c = 0; c < columns; ++c)
        text += QStringLiteral("<Field><FieldName>COLUMNA_%1</FieldName><FieldType>%2</FieldType>"
                               "<FieldSize>40</FieldSize></Field>")
                    .arg(c)
                    .arg(QLatin1String(types[c % 5]));
    text += QStringLiteral("</Fields><Data>");
    for (int r = 0; r < records; ++r) {
        text += QStringLiteral("<Row>");
        for (int v = 0; v < valuesPerRecord; ++v) {
            const int c = (r * 7 + v) % columns;
            QString value;
            switch (c % 5) {
            case 1: value = QString::number(r * 13 + v); break;
            case 2: value = QString::number(r * 0.25 + v, 'f', 2); break;
            case 3: value = QStringLiteral("20241%1").arg(r % 10 * 3 + 1, 3, 10, QLatin1Char('0')); break;
            default: value = QStringLiteral("Texto %1 de la fila %2").arg(v).arg(r); break;
            }
            text += QStringLiteral("<Value><FieldName>columna_%1</FieldName><FieldValue>%2</FieldValue></Value>")
                        .arg(c)
                        .arg(value);
        }
        text += QStringLiteral("</Row>");
    }
    return text + QStringLiteral("</Data></Answer>");
}

double secondsOf(const std::chrono::steady_clock::time_point &from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Pairs
{
    std::string name;
    size_t octets = 0;
    std::vector<double> floor, path, ratio;
};
std::vector<Pairs> g_pairs;

// One repetition per iteration: the floor and the path on the same text, the
// order turned every time. The iteration's time is the path's.
void runPairs(benchmark::State &state, const char *name, int columns, int records, int valuesPerRecord)
{
    const QString answer = answerOf(columns, records, valuesPerRecord);
    const QByteArray utf8 = answer.toUtf8();
    Pairs pairs;
    pairs.name = name;
    pairs.octets = size_t(utf8.size());
    bool floorFirst = true;
    for (auto _ : state) {
        double floor = 0;
        double path = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const auto start = std::chrono::steady_clock::now();
            if ((turn == 0) == floorFirst) {
                xmlDoc *doc = xmlReadMemory(utf8.constData(), int(utf8.size()), nullptr, nullptr, XML_PARSE_NONET);
                benchmark::DoNotOptimize(doc);
                xmlFreeDoc(doc);
                floor = secondsOf(start);
            } else {
                const norva::common::RemoteAnswerTable table = norva::common::readRemoteAnswerTable(answer);
                benchmark::DoNotOptimize(table.rows.size());
                path = secondsOf(start);
            }
        }
        floorFirst = !floorFirst;
        pairs.floor.push_back(floor);
        pairs.path.push_back(path);
        pairs.ratio.push_back(path / floor);
        state.SetIterationTime(path);
    }
    state.counters["octets"] = double(pairs.octets);
    state.counters["ratio"] = median(pairs.ratio);
    // The benchmark library calls a benchmark more than once while it sizes
    // the run: the last call is the measured one.
    std::erase_if(g_pairs, [&](const Pairs &p) { return p.name == pairs.name; });
    g_pairs.push_back(std::move(pairs));
}

// 20 columns, every value of 10,000 records: about 17 MB.
void BM_RespuestaRemotaCompleta(benchmark::State &state)
{
    runPairs(state, "BM_RespuestaRemotaCompleta", 20, 10000, 20);
}

// 80,000 columns, 20,000 records of two values: about 12 MB, every record sparse.
void BM_RespuestaRemotaDispersa(benchmark::State &state)
{
    runPairs(state, "BM_RespuestaRemotaDispersa", 80000, 20000, 2);
}

BENCHMARK(BM_RespuestaRemotaCompleta)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_RespuestaRemotaDispersa)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char **argv)
{
    xmlInitParser();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const Pairs &p : g_pairs)
        std::printf("ratio %s / libxml2 parse: %.2fx (median of %zu pairs; %.3f / %.3f ms; %zu octets)\n",
                    p.name.c_str(), median(p.ratio), p.ratio.size(), median(p.path) * 1e3, median(p.floor) * 1e3,
                    p.octets);
    std::fflush(stdout);
    xmlCleanupParser();
    return 0;
}
