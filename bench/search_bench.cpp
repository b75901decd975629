// The two candidate searches alone, without the toolkit.

#include "calc/can_search.h"
#include "calc/uart_search.h"

#include <benchmark/benchmark.h>

namespace {

void UartSearch(benchmark::State& state, double fcpu, double uart)
{
    std::size_t rows = 0;
    for (auto _ : state) {
        auto result = searchUart(fcpu, uart);
        rows = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["rows"] = rows;
    state.counters["candidates/s"] = benchmark::Counter(
        double(kUartBtrCount) * kUartBrrCount * state.iterations(), benchmark::Counter::kIsRate);
}

void CanSearch(benchmark::State& state, double fcpu, double can)
{
    std::size_t rows = 0;
    for (auto _ : state) {
        auto result = searchCan(fcpu, can);
        rows = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["rows"] = rows;
    state.counters["candidates/s"] = benchmark::Counter(
        double(kCanBrpCount) * 8 * 36 * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(UartSearch, typical_16MHz_9600, 16000000, 9600)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(UartSearch, many_rows_16MHz_300, 16000000, 300)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(UartSearch, all_candidates_negative, -16000000, -9600)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CanSearch, typical_16MHz_500, 16000000, 500)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CanSearch, many_rows_16MHz_125, 16000000, 125)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CanSearch, negative_inputs, -16000000, -500)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
