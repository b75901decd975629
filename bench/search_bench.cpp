// The candidate searches and the network plan alone, without the
// toolkit.

#include "calc/can/controller.h"
#include "calc/can/fd.h"
#include "calc/can/search.h"
#include "calc/network/fd_plan.h"
#include "calc/network/plan.h"
#include "calc/proof/model.h"
#include "calc/uart/search.h"
#include "calc/uart/table.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

// One search over all its candidates, with the rows it keeps.
template <class Search>
void runSearch(benchmark::State& state, Search search, double candidates, double fcpu, double rate)
{
    std::size_t rows = 0;
    for (auto _ : state) {
        auto result = search(fcpu, rate);
        rows = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["rows"] = rows;
    state.counters["candidates/s"] =
        benchmark::Counter(candidates * state.iterations(), benchmark::Counter::kIsRate);
}

void UartSearch(benchmark::State& state, double fcpu, double uart)
{
    runSearch(state, searchUart, double(kUartBtrCount) * kUartBrrCount, fcpu, uart);
}

// The search with every row's tolerance, whether it suits, and the choice.
void UartTable(benchmark::State& state, double fcpu, double uart)
{
    runSearch(state, [](double f, double u) { return uartTable(f, u).rows; },
              double(kUartBtrCount) * kUartBrrCount, fcpu, uart);
}

void CanSearch(benchmark::State& state, double fcpu, double can)
{
    // Every divider and propagation the own listing runs through, by its 36
    // pairs of phase 1 and phase 2 with phase 2 no longer than phase 1.
    const CanFamily& own = ownCanFamily();
    const LengthRange prop = own.listing->prop;
    runSearch(state, [&own](double f, double c) { return searchCan(own, f, c); },
              double(own.limits.divider.max) * (prop.max - prop.min + 1) * 36, fcpu, can);
}

BENCHMARK_CAPTURE(UartSearch, typical_16MHz_9600, 16000000, 9600)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(UartSearch, many_rows_16MHz_300, 16000000, 300)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(UartSearch, all_candidates_negative, -16000000, -9600)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(UartTable, typical_16MHz_9600, 16000000, 9600)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(UartTable, many_rows_16MHz_300, 16000000, 300)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(UartTable, all_candidates_negative, -16000000, -9600)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CanSearch, typical_16MHz_500, 16000000, 500)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CanSearch, many_rows_16MHz_125, 16000000, 125)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CanSearch, negative_inputs, -16000000, -500)->Unit(benchmark::kMicrosecond);

// The largest family search: bxCAN's 1,024 prescalers, 16 TS1 by 8 TS2.
void BxcanSearch(benchmark::State& state, double fcpu, double can)
{
    const CanFamily& bxcan = *findCanFamily("bxcan");
    runSearch(state, [&bxcan](double f, double c) { return searchCan(bxcan, f, c); }, 1024.0 * 16 * 8, fcpu,
              can);
}

BENCHMARK_CAPTURE(BxcanSearch, typical_48MHz_500, 48000000, 500)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BxcanSearch, many_rows_72MHz_10, 72000000, 10)->Unit(benchmark::kMicrosecond);

// An FD node's tables of both phases and the choice of a pair; m_can at
// 80 MHz and 125/1000 kbit/s has the largest arbitration table.
void CanFdTable(benchmark::State& state, const char* family, double fcpu, double can, double data)
{
    const CanFamily& fd = *findCanFamily(family);
    std::size_t rows = 0;
    for (auto _ : state) {
        const ::CanFdTable table = canFdTable(fd, fcpu, can, {}, {data, std::nullopt});
        rows = table.arbitration.size() + table.data.size();
        benchmark::DoNotOptimize(table.dataChosen);
    }
    state.counters["rows"] = double(rows);
}

BENCHMARK_CAPTURE(CanFdTable, m_can_80MHz_125_1000, "m_can", 80e6, 125, 1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CanFdTable, m_can_40MHz_500_2000, "m_can", 40e6, 500, 2000)->Unit(benchmark::kMillisecond);

// Sixteen nodes at 500 kbit/s, each with its own clock, and the number of
// candidates each brings to the plan.
void NetworkPlan16Nodes(benchmark::State& state)
{
    const double clocks[] = {8e6,  10e6, 12e6, 16e6, 20e6, 24e6, 32e6, 40e6,
                             48e6, 64e6, 8e6,  16e6, 24e6, 32e6, 40e6, 48e6};
    std::vector<NetworkNode> nodes;
    for (double clock : clocks)
        nodes.push_back({"node" + std::to_string(nodes.size()), clock, {}});
    for (auto _ : state) {
        NetworkPlan plan = planNetwork(500, nodes, {});
        benchmark::DoNotOptimize(plan.nodes.data());
    }
    state.counters["nodes"] = nodes.size();
}

BENCHMARK(NetworkPlan16Nodes)->Unit(benchmark::kMillisecond);

// An FD network's nodes: the three FD families in turn, each node its own
// clock of 20 to 80 MHz in steps of 4 MHz.
std::vector<NetworkNode> fdNodes(std::size_t count)
{
    const char* const families[] = {"m_can", "mcp2518fd", "flexcan_fd"};
    std::vector<NetworkNode> nodes;
    for (std::size_t i = 0; i < count; ++i)
        nodes.push_back({"node" + std::to_string(i), 20e6 + 4e6 * double(i % 16), {}, findCanFamily(families[i % 3])});
    return nodes;
}

// An FD network at 500/2000 kbit/s of fdNodes, every search included.
void FdNetworkPlanNodes(benchmark::State& state)
{
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    const std::vector<NetworkNode> nodes = fdNodes(count);
    for (auto _ : state) {
        ::FdNetworkPlan plan = planFdNetwork(500, nodes, {}, {2000, std::nullopt, std::nullopt});
        benchmark::DoNotOptimize(plan.nodes.data());
    }
    state.counters["nodes"] = double(count);
}

BENCHMARK(FdNetworkPlanNodes)->Arg(6)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond);

// The plan alone for many nodes at 250 kbit/s, each with its own clock
// from 8 to 40 MHz, their candidates searched beforehand.
void NetworkPlanOfCandidates(benchmark::State& state)
{
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    std::vector<NetworkNode> nodes;
    std::vector<std::vector<PlanCandidate>> candidates;
    std::size_t rows = 0;
    for (std::size_t i = 0; i < count; ++i) {
        nodes.push_back({"node" + std::to_string(i), 8e6 + 32e6 * static_cast<double>(i) / count, {}});
        candidates.push_back(networkCandidates(ownCanFamily(), nodes.back().fcpu, 250, {}));
        rows += candidates.back().size();
    }
    for (auto _ : state) {
        NetworkPlan plan = planNetwork(250, nodes, {}, candidates);
        benchmark::DoNotOptimize(plan.nodes.data());
    }
    state.counters["candidates"] = static_cast<double>(rows);
}

BENCHMARK(NetworkPlanOfCandidates)->Arg(16)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

// 1,024 nodes at 500 kbit/s, the six families in turn, each family's clocks
// from 8 to 40 MHz in steps of 4 MHz, every search included.
void NetworkPlanMixed(benchmark::State& state)
{
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    std::vector<NetworkNode> nodes;
    for (std::size_t i = 0; i < count; ++i)
        nodes.push_back({"node" + std::to_string(i), 8e6 + 4e6 * static_cast<double>(i / 6 % 9), std::nullopt,
                         &canFamilies()[i % canFamilies().size()]});
    std::size_t planned = 0;
    for (auto _ : state) {
        NetworkPlan plan = planNetwork(500, nodes, {});
        planned = plan.nodes.size();
        benchmark::DoNotOptimize(plan.nodes.data());
    }
    state.counters["nodes"] = static_cast<double>(planned);
}

BENCHMARK(NetworkPlanMixed)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond);

// The proof of a plan at 500 kbit/s, the six families in turn on clocks
// that give the rate exactly, on the plan's reach: margins, the clock error
// and the length sweeps.
void ProvePlan(benchmark::State& state)
{
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    const double clocks[] = {8e6, 16e6, 20e6, 24e6, 32e6, 40e6, 48e6, 36e6, 12e6, 10e6, 64e6};
    std::vector<NetworkNode> nodes;
    for (std::size_t i = 0; i < count; ++i)
        nodes.push_back({"node" + std::to_string(i), clocks[i % 11], std::nullopt, &canFamilies()[i % canFamilies().size()]});
    const NetworkPlan plan = planNetwork(500, nodes, {});
    double limit = 0;
    for (auto _ : state) {
        const PlanProof proof = provePlan(plan);
        limit = proof.clockErrorLimitPercent;
        benchmark::DoNotOptimize(proof.nodes.data());
    }
    state.counters["nodes"] = static_cast<double>(count);
    state.counters["limit_percent"] = limit;
}

BENCHMARK(ProvePlan)->Arg(6)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond);

// The proof of 1,024 nodes of 256 distinct clocks at 125 kbit/s, the six
// families in turn: each clock a multiple of 250 kHz that a divider of at
// most 32 and a bit of 10 to 25 quanta give exactly, so that every node
// is on the rate and the proof runs every sweep to its end.
void ProveDistinctClocks(benchmark::State& state)
{
    std::vector<double> clocks;
    for (int m = 16; clocks.size() < 256; ++m)
        for (int quanta = 10; quanta <= 25; ++quanta)
            if (m % quanta == 0 && m / quanta <= 32) {
                clocks.push_back(250e3 * m);
                break;
            }
    std::vector<NetworkNode> nodes;
    for (std::size_t i = 0; i < 1024; ++i)
        nodes.push_back({"node" + std::to_string(i), clocks[i % clocks.size()], std::nullopt,
                         &canFamilies()[i % canFamilies().size()]});
    const NetworkPlan plan = planNetwork(125, nodes, {});
    if (plan.failure) {
        state.SkipWithError("no plan");
        return;
    }
    double limit = 0;
    for (auto _ : state) {
        const PlanProof proof = provePlan(plan);
        limit = proof.clockErrorLimitPercent;
        benchmark::DoNotOptimize(proof.nodes.data());
    }
    state.counters["nodes"] = static_cast<double>(plan.nodes.size());
    state.counters["limit_percent"] = limit;
}

BENCHMARK(ProveDistinctClocks)->Unit(benchmark::kMillisecond);

// The proof of an FD plan at 500/2000 kbit/s of fdNodes: both phases' stimuli, the clock, length, data rate
// and asymmetry sweeps; with the longest step the window runs at once.
void ProveFdPlan(benchmark::State& state)
{
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    const ::FdNetworkPlan plan = planFdNetwork(500, fdNodes(count), {}, {2000, std::nullopt, std::nullopt});
    if (plan.failure) {
        state.SkipWithError("no plan");
        return;
    }
    double limit = 0, longest = 0;
    for (auto _ : state) {
        Prover prover(proofInputsOf(plan));
        for (bool more = true; more;) {
            const auto start = std::chrono::steady_clock::now();
            more = prover.step();
            longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        limit = prover.result().dataRateLimitKbit;
        benchmark::DoNotOptimize(prover.result().nodes.data());
    }
    state.counters["nodes"] = double(count);
    state.counters["data_rate_limit_kbit"] = limit;
    state.counters["longest_step_ms"] = longest;
}

BENCHMARK(ProveFdPlan)->Arg(6)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
