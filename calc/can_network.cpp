#include "can_network.h"

#include "can_recommend.h"
#include "can_timing.h"
#include "parse_number.h"
#include "rate_match.h"
#include "search_tables.h"

#include <algorithm>
#include <cmath>

namespace {

double toleranceOf(const CanCandidate& row, int sjw)
{
    return 100 * canOscillatorTolerance(row.prs, row.phs1, row.phs2, sjw);
}

// A free node's candidates: its rows with register bytes that suit the bus
// where the bus asks, of them those with its smallest |error|.
std::vector<CanCandidate> candidatesOf(const std::vector<CanCandidate>& rows, const BusInputs& bus)
{
    std::vector<CanCandidate> best;
    for (std::size_t i : smallestErrorRows(rows, bus.constrains()))
        best.push_back(rows[i]);
    return best;
}

bool within(double value, double low, double high)
{
    return value >= low - kEqualPercent && value <= high + kEqualPercent;
}

} // namespace

NetworkPlan planNetwork(double can, const std::vector<NetworkNode>& nodes, const BusInputs& bus)
{
    NetworkPlan plan;
    std::vector<std::vector<CanCandidate>> candidates(nodes.size());
    double fixedSum = 0;
    int fixedCount = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const NetworkNode& node = nodes[i];
        if (node.fixedBytes) {
            const std::array<int, 3>& bytes = *node.fixedBytes;
            const Decoded decoded =
                decodeCanRegisters(bytes[0], bytes[1], bytes[2], node.fcpu, bus.nodeDelayNs);
            if (!decoded.setting) {
                plan.failure = NetworkFailure{node.name, node.fcpu, decoded.refusal};
                return plan;
            }
            CanCandidate row = decoded.setting->row;
            row.error = errorPercent(row.baud, can);
            const double tolerance = toleranceOf(row, decoded.setting->sjw);
            row.suitsBus = std::fabs(row.error) + bus.clockAccuracyPercent.value_or(0) <= tolerance
                           && (!bus.lengthM
                               || canBusReach(row, node.fcpu, bus.nodeDelayNs) >= *bus.lengthM);
            plan.nodes.push_back({node.name, node.fcpu, true, row, decoded.setting->sjw,
                                  decoded.setting->oversampling, tolerance,
                                  {bytes[0], bytes[1], bytes[2]}});
            fixedSum += row.samplePoint;
            ++fixedCount;
            continue;
        }
        const SearchTable<CanCandidate> table = canTable(node.fcpu, can, bus);
        candidates[i] = candidatesOf(table.rows, bus);
        if (candidates[i].empty()) {
            plan.failure = NetworkFailure{node.name, node.fcpu, {}};
            return plan;
        }
        plan.nodes.push_back({node.name, node.fcpu, false, {}, 0, false, 0, {}});
    }
    const double target = fixedCount ? fixedSum / fixedCount : recommendedSamplePoint(can);

    // The free node farthest from the target decides how far every free
    // node may be: each keeps its candidates no farther.
    double farthest = 0;
    for (const std::vector<CanCandidate>& own : candidates)
        if (!own.empty()) {
            double nearest = HUGE_VAL;
            for (const CanCandidate& row : own)
                nearest = std::min(nearest, std::fabs(row.samplePoint - target));
            farthest = std::max(farthest, nearest);
        }
    for (std::vector<CanCandidate>& own : candidates)
        own.erase(std::remove_if(own.begin(), own.end(),
                                 [&](const CanCandidate& row) {
                                     return std::fabs(row.samplePoint - target) > farthest + kEqualPercent;
                                 }),
                  own.end());

    // Windows of sample points that hold one candidate of every free node
    // and every fixed node: first the narrowest, then the one whose
    // weakest node tolerates most.
    std::vector<double> lows;
    for (const std::vector<CanCandidate>& own : candidates)
        for (const CanCandidate& row : own)
            lows.push_back(row.samplePoint);
    for (const PlannedNode& node : plan.nodes)
        if (node.fixed)
            lows.push_back(node.row.samplePoint);
    std::sort(lows.begin(), lows.end());
    const auto spreadFrom = [&](double low) {
        double high = low;
        for (const PlannedNode& node : plan.nodes)
            if (node.fixed) {
                if (node.row.samplePoint < low - kEqualPercent)
                    return HUGE_VAL;
                high = std::max(high, node.row.samplePoint);
            }
        for (const std::vector<CanCandidate>& own : candidates) {
            if (own.empty())
                continue;
            double lowest = HUGE_VAL;
            for (const CanCandidate& row : own)
                if (row.samplePoint >= low - kEqualPercent)
                    lowest = std::min(lowest, row.samplePoint);
            high = std::max(high, lowest);
        }
        return high - low;
    };
    double narrowest = HUGE_VAL;
    for (double low : lows)
        narrowest = std::min(narrowest, spreadFrom(low));
    // In a window, each free node's most tolerant candidate; the network
    // tolerates what its weakest node does.
    const auto toleranceIn = [&](double low) {
        double weakest = HUGE_VAL;
        for (std::size_t i = 0; i < plan.nodes.size(); ++i) {
            if (plan.nodes[i].fixed) {
                weakest = std::min(weakest, plan.nodes[i].tolerancePercent);
                continue;
            }
            double most = -HUGE_VAL;
            for (const CanCandidate& row : candidates[i])
                if (within(row.samplePoint, low, low + narrowest))
                    most = std::max(most, toleranceOf(row, chosenSjw(row)));
            weakest = std::min(weakest, most);
        }
        return weakest;
    };
    double bestLow = 0, bestTolerance = -HUGE_VAL;
    for (double low : lows)
        if (spreadFrom(low) <= narrowest + kEqualPercent) {
            const double tolerance = toleranceIn(low);
            if (tolerance > bestTolerance + kEqualPercent) {
                bestTolerance = tolerance;
                bestLow = low;
            }
        }
    for (std::size_t i = 0; i < plan.nodes.size(); ++i) {
        PlannedNode& node = plan.nodes[i];
        if (node.fixed)
            continue;
        // Of the candidates in the window that keep the network's
        // tolerance, the one the node would take alone.
        std::vector<CanCandidate> kept;
        for (const CanCandidate& row : candidates[i])
            if (within(row.samplePoint, bestLow, bestLow + narrowest)
                && toleranceOf(row, chosenSjw(row)) >= bestTolerance - kEqualPercent)
                kept.push_back(row);
        node.row = kept[recommendedCanRow(kept, can)];
        node.sjw = chosenSjw(node.row);
        node.oversampling = chosenOversampling(node.row, can);
        node.tolerancePercent = toleranceOf(node.row, node.sjw);
        node.registers = *encodeCanRegisters(node.row, node.sjw, node.oversampling);
    }

    // The network's figures.
    if (plan.nodes.empty())
        return plan;
    double lowest = HUGE_VAL, highest = -HUGE_VAL;
    plan.tolerancePercent = HUGE_VAL;
    plan.maxBusLength = HUGE_VAL;
    for (const PlannedNode& node : plan.nodes) {
        lowest = std::min(lowest, node.row.samplePoint);
        highest = std::max(highest, node.row.samplePoint);
        if (node.tolerancePercent < plan.tolerancePercent - kEqualPercent) {
            plan.tolerancePercent = node.tolerancePercent;
            plan.limitingNode = node.name;
        }
        plan.maxBusLength = std::min(plan.maxBusLength, node.row.maxBusLength);
    }
    plan.samplePointSpread = highest - lowest;
    for (const PlannedNode& node : plan.nodes) {
        if (std::fabs(node.row.error) + bus.clockAccuracyPercent.value_or(0)
            > plan.tolerancePercent + kEqualPercent)
            plan.warnings.push_back({NetworkWarning::Kind::RateErrorBeyondNetwork, node.name});
        if (node.fixed && bus.constrains() && !node.row.suitsBus)
            plan.warnings.push_back({NetworkWarning::Kind::FixedBytesMissBus, node.name});
    }
    return plan;
}

bool validNodeName(const std::string& name)
{
    if (name.empty() || name.size() > kNodeNameMax)
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
              || c == '-' || c == '.'))
            return false;
    return true;
}

NodeInputFault readNetworkNode(const std::string& name, const std::string& clock,
                               const std::optional<std::string>& bytes,
                               const std::vector<NetworkNode>& before, NetworkNode& node)
{
    node = {name, 0, std::nullopt};
    if (!validNodeName(name))
        return NodeInputFault::Name;
    for (const NetworkNode& other : before)
        if (other.name == name)
            return NodeInputFault::DuplicateName;
    const std::optional<double> fcpu = parseLocaleNumber(clock);
    if (!fcpu)
        return NodeInputFault::Clock;
    std::optional<std::array<int, 3>> fixed;
    if (bytes) {
        fixed = parseRegisterBytes(*bytes);
        if (!fixed)
            return NodeInputFault::Bytes;
    }
    node.fcpu = *fcpu;
    node.fixedBytes = fixed;
    return NodeInputFault::None;
}
