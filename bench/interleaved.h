#pragma once

// A path timed against its floor in one process: each repetition times the
// floor and the path one after the other, the order reversed every
// repetition, and the ratio reported is the median of the per-repetition
// ratios. A machine whose speed drifts during the run then moves both sides
// of each pair alike, where timing all floors before all paths would let the
// drift decide the ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <string>
#include <utility>
#include <vector>

namespace norva::bench {

struct Pareja
{
    Pareja() = default;
    Pareja(std::string nombre_, std::function<void()> piso_, std::function<void()> camino_, double meta_,
           int veces_ = 1)
        : nombre(std::move(nombre_)), piso(std::move(piso_)), camino(std::move(camino_)), meta(meta_), veces(veces_)
    {}

    std::string nombre;
    std::function<void()> piso;
    std::function<void()> camino;
    double meta = 0; // the ratio the path must stay within; 0: none set
    int veces = 1;   // runs of each side per timed sample
    // Sides that time themselves (a started process up to a moment it
    // reports), in ms; used instead of piso and camino when set.
    std::function<double()> pisoMide;
    std::function<double()> caminoMide;
};

struct ResultadoPareja
{
    double pisoMs = 0;   // median of the floor's samples, per run
    double caminoMs = 0; // median of the path's samples, per run
    double razon = 0;    // median of the pairwise ratios
};

namespace detail {

inline double mediana(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline double tiempoMs(const std::function<void()> &f, const std::function<double()> &mide, int veces)
{
    if (mide) {
        double total = 0;
        for (int i = 0; i < veces; ++i)
            total += mide();
        return total / veces;
    }
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < veces; ++i)
        f();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count() / veces;
}

} // namespace detail

// Ends a benchmark run whose path or floor did not do its work.
[[noreturn]] inline void fallaBench(const char *que)
{
    std::fprintf(stderr, "FAIL: %s\n", que);
    std::exit(1);
}

// Repetitions from NORVA_BENCH_REPS, else the given default.
inline int repeticiones(int porDefecto)
{
    if (const char *v = std::getenv("NORVA_BENCH_REPS")) {
        const int n = std::atoi(v);
        if (n > 0)
            return n;
    }
    return porDefecto;
}

// Runs one untimed round of each side (warm caches and heap on both), then
// `reps` interleaved samples; prints and returns the medians and the ratio.
inline ResultadoPareja comparo(const Pareja &p, int reps)
{
    // Freed memory stays in the heap instead of going back to the system, so
    // neither side pays page faults for what the other kept: a side that frees
    // all it allocated every run would otherwise fault its pages in again.
    static const bool caliente = [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
        return true;
    }();
    (void)caliente;
    detail::tiempoMs(p.piso, p.pisoMide, 1);
    detail::tiempoMs(p.camino, p.caminoMide, 1);
    std::vector<double> pisos, caminos, razones;
    for (int r = 0; r < reps; ++r) {
        double piso = 0, camino = 0;
        if (r % 2 == 0) {
            piso = detail::tiempoMs(p.piso, p.pisoMide, p.veces);
            camino = detail::tiempoMs(p.camino, p.caminoMide, p.veces);
        } else {
            camino = detail::tiempoMs(p.camino, p.caminoMide, p.veces);
            piso = detail::tiempoMs(p.piso, p.pisoMide, p.veces);
        }
        pisos.push_back(piso);
        caminos.push_back(camino);
        if (piso > 0)
            razones.push_back(camino / piso);
    }
    ResultadoPareja res{detail::mediana(pisos), detail::mediana(caminos), detail::mediana(razones)};
    std::printf("%-34s path %9.3f ms  floor %9.3f ms  ratio %.2fx", p.nombre.c_str(), res.caminoMs, res.pisoMs,
                res.razon);
    if (p.meta > 0)
        std::printf("  goal <= %.1fx %s", p.meta, res.razon <= p.meta ? "met" : "MISSED");
    std::printf("  (%d interleaved pairs)\n", reps);
    std::fflush(stdout);
    return res;
}

// Compares each pair in turn; the exit status of a benchmark program: 0.
inline int comparoTodas(const std::vector<Pareja> &parejas, int reps)
{
    for (const Pareja &p : parejas)
        comparo(p, reps);
    return 0;
}

} // namespace norva::bench
