// Cost of one fringe frame: the per-pixel reference loop, the renderer's
// distance-table path, and the floor that path cannot go below, the same
// number of bare cosine calls (two per distinct distance). All three run
// side by side in one process, and the ratios are printed at the end.

#include "fringe_model.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

const FringeSettings SETTINGS{589.0, 589.6, 1234.5};

void BM_Reference(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    std::vector<unsigned char> pixels(static_cast<std::size_t>(size) * size * BYTES_PER_PIXEL);
    for (auto _ : state) {
        render_fringes_reference(SETTINGS, pixels.data(), size, size);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
}

void BM_Fast(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    std::vector<unsigned char> pixels(static_cast<std::size_t>(size) * size * BYTES_PER_PIXEL);
    FringeRenderer renderer(size, size);
    for (auto _ : state) {
        renderer.render(SETTINGS, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.counters["distances"] = static_cast<double>(renderer.ring_count());
}

// The cosine arguments of one frame: phase over wavelength for each distinct
// distance from the centre and each source.
std::vector<double> cosine_arguments(int size) {
    std::set<double> squared;
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            const double dx = column - 0.5 * size;
            const double dy = row - 0.5 * size;
            squared.insert(dx * dx + dy * dy);
        }
    }
    const double path = MICROMETER_GAIN * SETTINGS.micrometer_reading + ARM_OFFSET;
    std::vector<double> arguments;
    for (const double r2 : squared) {
        const double r = std::sqrt(r2);
        const double phi = path * PHASE_SCALE * (1 / std::sqrt(OBLIQUITY_SCALE * r * r + 1));
        arguments.push_back(phi / SETTINGS.wavelength_a_nm);
        arguments.push_back(phi / SETTINGS.wavelength_b_nm);
    }
    return arguments;
}

void BM_CosineFloor(benchmark::State& state) {
    const std::vector<double> arguments = cosine_arguments(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        double sum = 0;
        for (const double argument : arguments) {
            sum += std::cos(argument);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["cosines"] = static_cast<double>(arguments.size());
}

BENCHMARK(BM_Reference)->Arg(200)->Arg(400)->Arg(800)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fast)->Arg(200)->Arg(400)->Arg(800)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CosineFloor)->Arg(200)->Arg(400)->Arg(800)->Unit(benchmark::kMicrosecond);

// Passes every report on to the reporter that the standard flags choose
// (--benchmark_format: console, json or csv), and keeps the CPU time per
// iteration of each benchmark for the ratios: the median when runs are
// repeated. --benchmark_out and its format work as usual.
class RatioCollector : public benchmark::BenchmarkReporter {
  public:
    explicit RatioCollector(benchmark::BenchmarkReporter* display) : display_(display) {}

    bool ReportContext(const Context& context) override { return display_->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override {
        display_->ReportRuns(runs);
        for (const Run& run : runs) {
            const bool single = run.run_type == Run::RT_Iteration && run.iterations > 0;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (single || median) {
                cpu_time_[run.run_name.str()] = run.GetAdjustedCPUTime();
            }
        }
    }
    void Finalize() override { display_->Finalize(); }

    // The ratios, after the console report; on standard error after a
    // machine-readable one, which they would spoil.
    void print_ratios() const {
        const bool console =
            dynamic_cast<const benchmark::ConsoleReporter*>(display_.get()) != nullptr;
        std::FILE* out = console ? stdout : stderr;
        std::fprintf(out, "\n%-6s %22s %22s\n", "size", "reference / fast", "fast / cosine floor");
        for (const char* size : {"200", "400", "800"}) {
            std::fprintf(out, "%-6s %22.2f %22.2f\n", size,
                         time("BM_Reference", size) / time("BM_Fast", size),
                         time("BM_Fast", size) / time("BM_CosineFloor", size));
        }
    }

  private:
    double time(const char* name, const char* size) const {
        const auto found = cpu_time_.find(std::string(name) + "/" + size);
        return found == cpu_time_.end() ? NAN : found->second;
    }

    std::unique_ptr<benchmark::BenchmarkReporter> display_;
    std::map<std::string, double> cpu_time_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioCollector reporter(benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
