// How long a screen reader waits for the program: the time of one AT-SPI
// call (a slider's value, which Orca reads at every change) from the
// reader's side, against PROGRAM running on a private Xvfb and accessibility
// bus, idle or with its motor turning. A reader gives up on a program that
// takes longer than its time-out (libatspi's is 800 ms once a program has
// started) and treats it as hung; the median, the 99th percentile and the
// slowest call of the run are reported beside the mean.
//   reader_answer_time PROGRAM [benchmark flags]

#include "atspi_reader.h"
#include "process.h"
#include "x_client.h"
#include "xvfb.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string program_path;

// The program and its window as a reader finds them, started once.
struct Session {
    Session()
        : environment(drivers::x11_environment(server.display_name())),
          client(server.display_name()) {
        drivers::AtSpiBus::get().offer_to(environment);
        program =
            std::make_unique<drivers::Process>(std::vector<std::string>{program_path},
                                               drivers::Process::Options{environment, false, -1});
        client.focus(client.wait_for_window());
        const drivers::Accessible application = drivers::application_of(program->pid());
        const std::vector<drivers::Accessible> windows = application.children();
        if (windows.empty()) {
            throw std::runtime_error("the program is not on the accessibility bus");
        }
        nodes = windows[0].children();
        if (nodes.size() != 5) {
            throw std::runtime_error("the window has not its five children");
        }
    }

    drivers::Xvfb server;
    drivers::Environment environment;
    drivers::Client client;
    std::unique_ptr<drivers::Process> program;
    std::vector<drivers::Accessible> nodes; // A, B, micrometer, Motor, image
};

Session& session() {
    static Session started;
    return started;
}

double percentile(std::vector<double> times, double part) {
    std::sort(times.begin(), times.end());
    return times[static_cast<std::size_t>(part * static_cast<double>(times.size() - 1))];
}

// Argument 0: the program idle; 1: its motor turning meanwhile.
void value_call(benchmark::State& state) {
    Session& s = session();
    const bool motor = state.range(0) != 0;
    if (motor) {
        s.nodes[3].do_action(0);
    }
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        double value = s.nodes[0].value().current;
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        benchmark::DoNotOptimize(value);
        // The events that the program sends meanwhile, as a reader serves
        // them between its calls.
        drivers::pump();
    }
    if (motor) {
        s.nodes[3].do_action(0);
    }
    state.counters["median_ms"] = percentile(times, 0.5);
    state.counters["p99_ms"] = percentile(times, 0.99);
    state.counters["slowest_ms"] = *std::max_element(times.begin(), times.end());
    if (!drivers::unanswered_calls().empty()) {
        state.SkipWithError(("a call was not answered: " + drivers::unanswered_calls()[0]).c_str());
    }
}

BENCHMARK(value_call)
    ->ArgName("motor")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: %s PROGRAM [benchmark flags]\n", argv[0]);
        return 2;
    }
    program_path = argv[1];
    argv[1] = argv[0];
    --argc;
    ++argv;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
