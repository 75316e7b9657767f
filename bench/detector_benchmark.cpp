// What the detector at the centre costs, beside the frame it follows: a
// motor's tick recorded and drawn on the graph's columns, against the
// image's own frame; a jump of the whole scale filled in, against a frame
// at 60 Hz; and the memory the trace holds after hours of motor, against
// its bound. All side by side in one process, the ratios printed at the
// end.

#include "centre_detector.h"
#include "controls.h"
#include "detector_plot.h"
#include "fringe_model.h"
#include "window_layout.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr double MOTOR_STEP = CONTROLS.motor.step;

void BM_ImageFrame(benchmark::State& state) {
    FringeRenderer renderer(200, 200);
    std::vector<unsigned char> pixels(200 * 200 * BYTES_PER_PIXEL);
    double reading = 1000;
    for (auto _ : state) {
        renderer.render({589.0, 589.6, reading += MOTOR_STEP}, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
}

// A tick on a trace that already holds a long lesson's samples.
void BM_DetectorTick(benchmark::State& state) {
    DetectorTrace trace;
    TraceColumns columns(TRACE_LAYOUT.plot.w);
    double reading = 0;
    for (int i = 0; i < 100000; ++i) {
        trace.follow({589.0, 589.6, reading += MOTOR_STEP});
    }
    columns.update(trace);
    for (auto _ : state) {
        trace.follow({589.0, 589.6, reading += MOTOR_STEP});
        benchmark::DoNotOptimize(columns.update(trace));
    }
}

// From 0 to the scale's end at once (End, or a typed 7000), recorded and
// drawn.
void BM_DetectorJump(benchmark::State& state) {
    for (auto _ : state) {
        DetectorTrace trace;
        TraceColumns columns(TRACE_LAYOUT.plot.w);
        trace.follow({589.0, 589.6, 0});
        trace.follow({589.0, 589.6, 7000});
        benchmark::DoNotOptimize(columns.update(trace));
        state.counters["samples"] = static_cast<double>(trace.size());
    }
}

// Ten million motor ticks, nearly six days of it: the trace's memory.
void BM_DetectorMemory(benchmark::State& state) {
    for (auto _ : state) {
        DetectorTrace trace;
        double reading = 0;
        for (int i = 0; i < 10'000'000; ++i) {
            trace.follow({589.0, 589.6, reading += MOTOR_STEP});
        }
        state.counters["held_MB"] = static_cast<double>(trace.bytes()) / 1e6;
        state.counters["bound_MB"] =
            static_cast<double>(DetectorTrace::CAPACITY * sizeof(DetectorSample)) / 1e6;
    }
}

BENCHMARK(BM_ImageFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DetectorTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DetectorJump)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectorMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// Collects each benchmark's real time per iteration, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            seconds_[run.benchmark_name()] =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    [[nodiscard]] double seconds(const std::string& name) const {
        const auto found = seconds_.find(name);
        return found != seconds_.end() ? found->second : 0;
    }

  private:
    std::map<std::string, double> seconds_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double frame = reporter.seconds("BM_ImageFrame");
    const double tick = reporter.seconds("BM_DetectorTick");
    const double jump = reporter.seconds("BM_DetectorJump");
    if (frame > 0 && tick > 0) {
        std::printf("a motor tick's detector work is %.3f of the image's frame\n", tick / frame);
    }
    if (jump > 0) {
        std::printf("the whole scale filled in and drawn: %.2f ms, %.3f of a 60 Hz frame\n",
                    1000 * jump, jump * 60);
    }
    benchmark::Shutdown();
    return 0;
}
