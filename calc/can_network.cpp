#include "can_network.h"

#include "can_recommend.h"
#include "can_timing.h"
#include "parse_number.h"
#include "rate_match.h"
#include "search_tables.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace {

double toleranceOf(const CanCandidate& row, int sjw)
{
    return 100 * canOscillatorTolerance(row.prs, row.phs1, row.phs2, sjw);
}

// A sample point of a node's candidate, or of a fixed node.
struct Point {
    double samplePoint;
    std::size_t node;
};

// Sweeps the points, sorted by sample point, with a window that holds at
// least one point of every node; each call of visit(low, high) gives the
// narrowest such window that starts at a point, from left to right.
template <class Visit>
void sweepCoveringWindows(const std::vector<Point>& points, std::size_t nodeCount, Visit visit)
{
    std::vector<std::size_t> inWindow(nodeCount, 0);
    std::size_t covered = 0, end = 0;
    for (std::size_t start = 0; start < points.size(); ++start) {
        while (covered < nodeCount && end < points.size())
            if (inWindow[points[end++].node]++ == 0)
                ++covered;
        if (covered < nodeCount)
            return;
        visit(points[start].samplePoint, points[end - 1].samplePoint);
        if (--inWindow[points[start].node] == 0)
            --covered;
    }
}

// The narrowest window of sample points holding a point of every node;
// HUGE_VAL where there is none.
double narrowestWindow(const std::vector<Point>& points, std::size_t nodeCount)
{
    double narrowest = HUGE_VAL;
    sweepCoveringWindows(points, nodeCount,
                         [&](double low, double high) { narrowest = std::min(narrowest, high - low); });
    return narrowest;
}

// The points of the free nodes' candidates that tolerate at least least,
// and of the fixed nodes, sorted by sample point.
std::vector<Point> pointsOf(const std::vector<std::vector<CanCandidate>>& candidates,
                            const std::vector<PlannedNode>& planned, double least)
{
    std::vector<Point> points;
    for (std::size_t i = 0; i < planned.size(); ++i) {
        if (planned[i].fixed) {
            points.push_back({planned[i].row.samplePoint, i});
            continue;
        }
        for (const CanCandidate& row : candidates[i])
            if (toleranceOf(row, chosenSjw(row)) >= least - kEqualPercent)
                points.push_back({row.samplePoint, i});
    }
    std::sort(points.begin(), points.end(),
              [](const Point& a, const Point& b) { return a.samplePoint < b.samplePoint; });
    return points;
}

} // namespace

double planTarget(const BusInputs& bus, double can, std::optional<double> fixedMean)
{
    if (bus.samplePoint && !bus.samplePoint->window())
        return bus.samplePoint->low;
    if (!fixedMean)
        return targetSamplePoint(bus, can);
    if (bus.samplePoint)
        return std::clamp(*fixedMean, bus.samplePoint->low, bus.samplePoint->high);
    return *fixedMean;
}

NodeInputFault networkNodeFault(const NetworkNode& node, bool nameTaken)
{
    if (!validNodeName(node.name))
        return NodeInputFault::Name;
    if (nameTaken)
        return NodeInputFault::DuplicateName;
    if (!handableClock(node.fcpu))
        return NodeInputFault::Clock;
    if (node.fixedBytes)
        for (int byte : *node.fixedBytes)
            if (byte < 0 || byte > 255)
                return NodeInputFault::Bytes;
    return NodeInputFault::None;
}

std::vector<CanCandidate> networkCandidates(double fcpu, double can, const BusInputs& bus)
{
    const std::vector<CanCandidate> rows = canTable(fcpu, can, bus).rows;
    std::vector<CanCandidate> best;
    for (std::size_t i : smallestErrorRows(rows, bus.constrains()))
        best.push_back(rows[i]);
    return best;
}

NetworkPlan planNetwork(double can, const std::vector<NetworkNode>& nodes, const BusInputs& bus)
{
    std::vector<std::vector<CanCandidate>> candidates(nodes.size());
    if (positiveFinite(can))
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (!nodes[i].fixedBytes && handableClock(nodes[i].fcpu))
                candidates[i] = networkCandidates(nodes[i].fcpu, can, bus);
    return planNetwork(can, nodes, bus, std::move(candidates));
}

NetworkPlan planNetwork(double can, const std::vector<NetworkNode>& nodes, const BusInputs& bus,
                        std::vector<std::vector<CanCandidate>> candidates)
{
    NetworkPlan plan;
    plan.can = can;
    plan.bus = bus;
    // No plan: why, and the node it is about.
    const auto fail = [&](NetworkFailure::Kind kind, const NetworkNode& node) -> NetworkFailure& {
        plan.failure = NetworkFailure{};
        plan.failure->kind = kind;
        plan.failure->node = node.name;
        plan.failure->fcpu = node.fcpu;
        return *plan.failure;
    };
    if (!positiveFinite(can)) {
        fail(NetworkFailure::Kind::Rate, {});
        return plan;
    }
    candidates.resize(nodes.size());
    std::vector<NetworkWarning> advice;
    std::unordered_set<std::string> names;
    double fixedSum = 0;
    int fixedCount = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const NetworkNode& node = nodes[i];
        const bool taken = !names.insert(node.name).second;
        if (const NodeInputFault fault = networkNodeFault(node, taken); fault != NodeInputFault::None) {
            fail(NetworkFailure::Kind::Input, node).input = fault;
            return plan;
        }
        if (node.fixedBytes) {
            candidates[i].clear();
            const std::array<int, 3>& bytes = *node.fixedBytes;
            const Decoded decoded =
                decodeCanRegisters(bytes[0], bytes[1], bytes[2], node.fcpu, bus.nodeDelayNs);
            if (!decoded.setting) {
                fail(NetworkFailure::Kind::Refused, node).refusal = decoded.refusal;
                return plan;
            }
            CanCandidate row = decoded.setting->row;
            const double divider = 1000.0 * (row.brp + 1) * canBitQuanta(row.prs, row.phs1, row.phs2);
            if (!quotientCloseEnough(node.fcpu, divider, can)) {
                fail(NetworkFailure::Kind::RateOff, node).rate = row.baud;
                return plan;
            }
            row.error = errorPercent(row.baud, can);
            const double tolerance = toleranceOf(row, decoded.setting->sjw);
            row.suitsBus = canSuitsBusAt(row, decoded.setting->sjw, node.fcpu, can, bus);
            plan.nodes.push_back({node.name, node.fcpu, true, row, decoded.setting->sjw,
                                  decoded.setting->oversampling, tolerance,
                                  {bytes[0], bytes[1], bytes[2]}});
            for (DecodeWarning warning : decoded.setting->warnings)
                advice.push_back({NetworkWarning::Kind::FixedBytesAdvice, i, warning});
            fixedSum += row.samplePoint;
            ++fixedCount;
            continue;
        }
        if (candidates[i].empty()) {
            fail(NetworkFailure::Kind::NoRow, node);
            return plan;
        }
        plan.nodes.push_back({node.name, node.fcpu, false, {}, 0, false, 0, {}});
    }
    if (plan.nodes.empty())
        return plan;
    const double target = planTarget(bus, can, fixedCount ? std::optional(fixedSum / fixedCount) : std::nullopt);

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

    // The narrowest window of sample points that holds a candidate of
    // every free node and every fixed node.
    const double narrowest = narrowestWindow(pointsOf(candidates, plan.nodes, -HUGE_VAL), nodes.size());
    const auto holdsAll = [&](double least) {
        return narrowestWindow(pointsOf(candidates, plan.nodes, least), nodes.size())
               <= narrowest + kEqualPercent;
    };
    // The largest tolerance every free node can keep in so narrow a
    // window, found among the candidates' tolerances: the fewer tolerate
    // a bound, the less likely a window holds them all.
    std::vector<double> tolerances;
    for (const std::vector<CanCandidate>& own : candidates)
        for (const CanCandidate& row : own)
            tolerances.push_back(toleranceOf(row, chosenSjw(row)));
    std::sort(tolerances.begin(), tolerances.end());
    tolerances.erase(std::unique(tolerances.begin(), tolerances.end()), tolerances.end());
    double least = -HUGE_VAL;
    if (!tolerances.empty()) {
        std::size_t low = 0, high = tolerances.size() - 1;  // holdsAll(tolerances[low]) holds
        while (low < high) {
            const std::size_t middle = (low + high + 1) / 2;
            if (holdsAll(tolerances[middle]))
                low = middle;
            else
                high = middle - 1;
        }
        least = tolerances[low];
    }
    // The network tolerates what its weakest node does: a fixed node
    // weaker than that lets the free nodes take less.
    for (const PlannedNode& node : plan.nodes)
        if (node.fixed)
            least = std::min(least, node.tolerancePercent);

    // Where the narrowest windows that keep that tolerance may start.
    const std::vector<Point> points = pointsOf(candidates, plan.nodes, least);
    std::vector<double> lows;
    sweepCoveringWindows(points, nodes.size(), [&](double low, double high) {
        if (high - low <= narrowest + kEqualPercent && (lows.empty() || lows.back() != low))
            lows.push_back(low);
    });
    // Node by node, the setting the node would take alone among those a
    // window still open holds; the windows that do not hold it close.
    const auto opensAt = [&](double samplePoint) {
        const auto first = std::lower_bound(lows.begin(), lows.end(), samplePoint - narrowest - kEqualPercent);
        return first != lows.end() && *first <= samplePoint + kEqualPercent;
    };
    for (std::size_t i = 0; i < plan.nodes.size(); ++i) {
        PlannedNode& node = plan.nodes[i];
        if (node.fixed)
            continue;
        std::vector<CanCandidate> kept;
        for (const CanCandidate& row : candidates[i])
            if (toleranceOf(row, chosenSjw(row)) >= least - kEqualPercent && opensAt(row.samplePoint))
                kept.push_back(row);
        node.row = kept[recommendedCanRow(kept, can, false, std::nullopt, targetSamplePoint(bus, can))];
        node.sjw = chosenSjw(node.row);
        node.oversampling = chosenOversampling(node.row, can);
        node.tolerancePercent = toleranceOf(node.row, node.sjw);
        node.registers = *encodeCanRegisters(node.row, node.sjw, node.oversampling);
        const double at = node.row.samplePoint;
        lows.erase(std::remove_if(lows.begin(), lows.end(),
                                  [&](double low) {
                                      return low < at - narrowest - kEqualPercent || low > at + kEqualPercent;
                                  }),
                   lows.end());
    }

    // The network's figures.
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
    for (std::size_t i = 0; i < plan.nodes.size(); ++i) {
        const PlannedNode& node = plan.nodes[i];
        if (std::fabs(node.row.error) + bus.clockAccuracyPercent.value_or(0)
            > plan.tolerancePercent + kEqualPercent)
            plan.warnings.push_back({NetworkWarning::Kind::RateErrorBeyondNetwork, i});
        if (!node.fixed) {
            if (node.row.maxBusLength == 0)
                plan.warnings.push_back({NetworkWarning::Kind::NoBusReach, i});
            continue;
        }
        if (bus.lengthM && !canReaches(node.row, node.fcpu, bus.nodeDelayNs, *bus.lengthM))
            plan.warnings.push_back({NetworkWarning::Kind::FixedBytesShortOfBus, i});
        if (canErrorAgainstTolerance(node.row, node.sjw, bus.clockAccuracyPercent.value_or(0), node.fcpu, can) > 0)
            plan.warnings.push_back({NetworkWarning::Kind::FixedBytesBeyondTolerance, i});
        if (bus.samplePoint && !canInSamplePointWindow(node.row, *bus.samplePoint))
            plan.warnings.push_back({NetworkWarning::Kind::FixedBytesOutsideSamplePoint, i});
        if (bus.samplePoint && !bus.samplePoint->window()
            && std::fabs(node.row.samplePoint - bus.samplePoint->low) > kFixedNodeFromTargetPoints)
            plan.warnings.push_back({NetworkWarning::Kind::FixedBytesFarFromTarget, i});
    }
    plan.warnings.insert(plan.warnings.end(), advice.begin(), advice.end());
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
                               const std::optional<std::string>& bytes, const Notation& notation,
                               bool nameTaken, NetworkNode& node)
{
    node = {name, 0, std::nullopt};
    NodeInputFault fault = networkNodeFault({name, kClockMinHz, std::nullopt}, nameTaken);
    if (fault != NodeInputFault::None)
        return fault;
    if (clock.find_first_not_of(" \t") == std::string::npos)
        return NodeInputFault::NoClock;
    const std::optional<double> fcpu = parseNumber(clock, notation);
    if (!fcpu || !handableClock(*fcpu))
        return NodeInputFault::Clock;
    std::optional<std::array<int, 3>> fixed;
    if (bytes) {
        fixed = parseRegisterBytes(*bytes);
        if (!fixed)
            return leadingZeroByte(*bytes) ? NodeInputFault::LeadingZeroBytes : NodeInputFault::Bytes;
    }
    const NetworkNode read{name, *fcpu, fixed};
    fault = networkNodeFault(read, nameTaken);
    if (fault == NodeInputFault::None)
        node = read;
    return fault;
}
