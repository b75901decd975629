#include "calc/network/fd_plan.h"

#include "calc/can/choice.h"
#include "calc/core/rate_match.h"

#include <algorithm>
#include <map>
#include <cmath>

namespace {

// The data phase's target where the network prescribes none: the fixed
// nodes' mean, else CiA's generic one.
SamplePointRule dataTarget(const FdNetworkInputs& fd, const std::vector<double>& fixedPoints)
{
    if (fd.dataSamplePoint)
        return *fd.dataSamplePoint;
    double target = kCanFdSamplePoint;
    if (!fixedPoints.empty()) {
        target = 0;
        for (double point : fixedPoints)
            target += point;
        target /= double(fixedPoints.size());
    }
    return {target, target, false};
}

// A free node's data rows: those its registers hold that the choice may
// take, that its loop delay and the asymmetry at the clock accuracy leave
// usable and that sample inside a prescribed data window, of those its
// smallest |error|; where none, why the first that fails only for the
// delay or the asymmetry does.
struct UsableDataRows {
    std::vector<CanRow> rows;
    std::optional<std::pair<DataDelayFault, AsymmetryFault>> firstFault;
};

UsableDataRows usableDataRows(const CanFamily& family, double fcpu, const FdNetworkInputs& fd, const BusInputs& bus,
                              const CanAsymmetry& asymmetryNs)
{
    UsableDataRows usable;
    const double accuracy = bus.clockAccuracyPercent.value_or(0);
    std::vector<CanRow> rows = searchCanPhase(family, CanPhase::Data, fcpu, fd.dataRate);
    for (CanRow& row : rows) {
        row.tdc = canDataTdc(family, row.timing);
        const DataDelayFault delay = canDataDelayFault(family, row.timing, row.tdc, fcpu, bus.nodeDelayNs);
        const AsymmetryFault asymmetry =
            canDataAsymmetryFault(row.timing, row.tdc, fcpu, bus.nodeDelayNs, asymmetryNs, accuracy);
        const bool fits = delay == DataDelayFault::None && asymmetry == AsymmetryFault::None;
        if (!fits && !usable.firstFault && row.encodable && canTimingChoosable(row.timing))
            usable.firstFault = std::pair{delay, asymmetry};
        row.suitsBus = fits && (!fd.dataSamplePoint || canInSamplePointWindow(row, *fd.dataSamplePoint));
    }
    for (std::size_t r : smallestErrorRows(rows, true))
        usable.rows.push_back(rows[r]);
    return usable;
}

} // namespace

FdNetworkPlan planFdNetwork(double can, const std::vector<NetworkNode>& nodes, const BusInputs& bus,
                            const FdNetworkInputs& fd)
{
    FdNetworkPlan plan;
    plan.dataRate = fd.dataRate;
    plan.asymmetry = canAsymmetry(fd.dataRate, fd.asymmetryNs);
    const auto fail = [&](FdNetworkFailure::Kind kind) -> FdNetworkFailure& {
        plan.failure = FdNetworkFailure{};
        plan.failure->kind = kind;
        return *plan.failure;
    };
    if (!positiveFinite(fd.dataRate) || !(fd.dataRate >= can)) {
        fail(FdNetworkFailure::Kind::DataRate);
        return plan;
    }
    std::vector<std::size_t> classic;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (!nodes[i].family->fd)
            classic.push_back(i);
    if (!classic.empty()) {
        fail(FdNetworkFailure::Kind::ClassicNodes).nodes = classic;
        return plan;
    }

    // The arbitration phase: a fixed node's arbitration registers, the
    // sample point CiA's where nothing else decides it.
    std::vector<NetworkNode> arbitrationNodes = nodes;
    std::vector<std::optional<CanFdTiming>> fixed(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (!nodes[i].fixedValues)
            continue;
        const CanFdDecoded decoded = decodeFamilyFd(*nodes[i].family, *nodes[i].fixedValues);
        if (!decoded.timing) {
            FdNetworkFailure& failure = fail(FdNetworkFailure::Kind::Refused);
            failure.nodes = {i};
            failure.refusal = decoded.refusal;
            return plan;
        }
        fixed[i] = decoded.timing;
        std::vector<std::uint32_t>& values = *arbitrationNodes[i].fixedValues;
        values.resize(nodes[i].family->registers.size());
    }
    BusInputs arbitrationBus = bus;
    if (!bus.samplePoint && std::none_of(fixed.begin(), fixed.end(), [](const auto& f) { return f.has_value(); }))
        arbitrationBus.samplePoint = SamplePointRule{kCanFdSamplePoint, kCanFdSamplePoint, false};
    plan.arbitration = planNetwork(can, arbitrationNodes, arbitrationBus);
    if (plan.arbitration.failure) {
        fail(FdNetworkFailure::Kind::Arbitration);
        return plan;
    }

    // The data phase: each node's candidates, a fixed node its own row.
    std::vector<std::vector<PlanCandidate>> candidates(nodes.size());
    std::vector<double> fixedPoints;
    std::vector<NetworkNode> dataNodes = nodes;
    std::map<std::pair<const CanFamily*, double>, UsableDataRows> dataRows;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const NetworkNode& node = nodes[i];
        const CanFamily& family = *node.family;
        const CanRow& arbitration = plan.arbitration.nodes[i].row;
        dataNodes[i].fixedValues.reset();
        const auto candidateOf = [&](const CanRow& row) {
            return PlanCandidate{row, canFdTolerance(arbitration.timing, row.timing).percent};
        };
        if (fixed[i]) {
            const CanTiming& t = fixed[i]->data;
            CanRow row{t, canRateKbit(t, node.fcpu), 0, canSamplePoint(t)};
            row.error = errorPercent(row.rate, fd.dataRate);
            row.tdc = fixed[i]->tdc;
            candidates[i] = {candidateOf(row)};
            fixedPoints.push_back(row.samplePoint);
            continue;
        }
        // Nodes of one controller at one clock have one data table.
        const auto [found, added] = dataRows.try_emplace({&family, node.fcpu});
        if (added)
            found->second = usableDataRows(family, node.fcpu, fd, bus, plan.asymmetry);
        const UsableDataRows& usable = found->second;
        const std::vector<CanRow>& kept = usable.rows;
        if (kept.empty()) {
            FdNetworkFailure& failure = fail(FdNetworkFailure::Kind::NoDataRow);
            failure.nodes = {i};
            if (usable.firstFault) {
                failure.delay = usable.firstFault->first;
                failure.asymmetry = usable.firstFault->second;
            }
            return plan;
        }
        // The same quantum as its arbitration phase where it can, else
        // its smallest data prescaler.
        const bool same = std::any_of(kept.begin(), kept.end(), [&](const CanRow& row) {
            return row.timing.quantumPeriods == arbitration.timing.quantumPeriods;
        });
        int smallest = kept.front().timing.quantumPeriods;
        for (const CanRow& row : kept)
            smallest = std::min(smallest, row.timing.quantumPeriods);
        const int quantum = same ? arbitration.timing.quantumPeriods : smallest;
        for (const CanRow& row : kept)
            if (row.timing.quantumPeriods == quantum)
                candidates[i].push_back(candidateOf(row));
    }
    BusInputs dataBus;
    dataBus.clockAccuracyPercent = bus.clockAccuracyPercent;
    dataBus.samplePoint = dataTarget(fd, fixedPoints);
    plan.data = planNetwork(fd.dataRate, dataNodes, dataBus, candidates, CanPhase::Data);

    plan.tolerance = {HUGE_VAL, 0};
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const PlannedNode& arbitration = plan.arbitration.nodes[i];
        const CanRow& data = plan.data.nodes[i].row;
        const CanFdTiming timing{arbitration.row.timing, data.timing, data.tdc};
        FdPlannedNode planned{data, canFdTolerance(timing.arbitration, timing.data), {}};
        planned.values = fixed[i] ? familyTimingValues(*nodes[i].family, *nodes[i].fixedValues)
                                  : encodeFamilyFd(*nodes[i].family, timing).values;
        if (planned.tolerance.percent < plan.tolerance.percent - kEqualPercent) {
            plan.tolerance = planned.tolerance;
            plan.limitingNode = nodes[i].name;
        }
        plan.nodes.push_back(std::move(planned));
    }
    return plan;
}

NetworkPlan fdArbitrationView(const FdNetworkPlan& plan)
{
    NetworkPlan view = plan.arbitration;
    for (std::size_t i = 0; i < view.nodes.size() && i < plan.nodes.size(); ++i) {
        view.nodes[i].values = plan.nodes[i].values;
        view.nodes[i].tolerancePercent = plan.nodes[i].tolerance.percent;
    }
    view.tolerancePercent = plan.tolerance.percent;
    view.limitingNode = plan.limitingNode;
    return view;
}
