#include "calc/network/plan.h"

#include "calc/can/choice.h"
#include "calc/can/table.h"
#include "calc/can/timing.h"
#include "calc/core/parse_number.h"
#include "calc/core/rate_match.h"

#include <algorithm>
#include <map>
#include <cmath>
#include <unordered_set>

namespace {

double toleranceOf(const PlanCandidate& candidate)
{
    return candidate.tolerancePercent;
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
std::vector<Point> pointsOf(const std::vector<std::vector<PlanCandidate>>& candidates,
                            const std::vector<PlannedNode>& planned, double least)
{
    std::vector<Point> points;
    for (std::size_t i = 0; i < planned.size(); ++i) {
        if (planned[i].fixed) {
            points.push_back({planned[i].row.samplePoint, i});
            continue;
        }
        for (const PlanCandidate& candidate : candidates[i])
            if (toleranceOf(candidate) >= least - kEqualPercent)
                points.push_back({candidate.row.samplePoint, i});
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

namespace {

// Values a family's registers do not hold: the own controller's are bytes.
NodeInputFault valuesFault(const CanFamily& family)
{
    return family.namedInTexts ? NodeInputFault::Values : NodeInputFault::Bytes;
}

} // namespace

NodeInputFault networkNodeFault(const NetworkNode& node, bool nameTaken)
{
    if (!validNodeName(node.name))
        return NodeInputFault::Name;
    if (nameTaken)
        return NodeInputFault::DuplicateName;
    if (!handableClock(node.fcpu))
        return NodeInputFault::Clock;
    if (node.fixedValues && !valuesFitRegisters(*node.family, *node.fixedValues))
        return valuesFault(*node.family);
    return NodeInputFault::None;
}

std::vector<PlanCandidate> networkCandidates(const CanFamily& family, double fcpu, double can,
                                             const BusInputs& bus)
{
    const std::vector<CanRow> rows = canTable(family, fcpu, can, bus).rows;
    std::vector<PlanCandidate> best;
    for (std::size_t i : smallestErrorRows(rows, bus.constrains()))
        best.push_back({rows[i], canTolerancePercent(rows[i].timing)});
    return best;
}

NetworkPlan planNetwork(double can, const std::vector<NetworkNode>& nodes, const BusInputs& bus)
{
    std::vector<std::vector<PlanCandidate>> candidates(nodes.size());
    // Nodes of one controller at one clock have one table: searched once.
    std::map<std::pair<const CanFamily*, double>, std::size_t> searched;
    if (positiveFinite(can))
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (!nodes[i].fixedValues && handableClock(nodes[i].fcpu)) {
                const auto [first, added] = searched.try_emplace({nodes[i].family, nodes[i].fcpu}, i);
                candidates[i] = added ? networkCandidates(*nodes[i].family, nodes[i].fcpu, can, bus)
                                      : candidates[first->second];
            }
    return planNetwork(can, nodes, bus, std::move(candidates));
}

namespace {

// A fixed node as its values program it; a failure where its family does
// not take them or they run off the rate.
std::optional<PlannedNode> plannedFixedNode(const NetworkNode& node, double can, const BusInputs& bus,
                                            std::vector<DecodeWarning>& advice, NetworkFailure& failure)
{
    const CanFamily& family = *node.family;
    const std::vector<std::uint32_t>& values = *node.fixedValues;
    // What the plan hands on are the timing fields: a mode bit typed with
    // them (listen-only, loopback) stays the firmware's.
    PlannedNode planned{node.name, node.fcpu, true, {}, 0, &family, familyTimingValues(family, values)};
    const Decoded decoded = decodeCanRegisters(family, values, node.fcpu, bus.nodeDelayNs);
    if (!decoded.setting) {
        failure.kind = NetworkFailure::Kind::Refused;
        failure.refusal = decoded.refusal;
        return std::nullopt;
    }
    CanRow& row = planned.row = decoded.setting->row;
    advice = decoded.setting->warnings;
    if (!quotientCloseEnough(node.fcpu, 1000.0 * row.timing.bitPeriods(), can)) {
        failure.kind = NetworkFailure::Kind::RateOff;
        failure.rate = row.rate;
        return std::nullopt;
    }
    row.error = errorPercent(row.rate, can);
    planned.tolerancePercent = canTolerancePercent(row.timing);
    row.suitsBus = canSuitsBusAt(row, node.fcpu, can, bus);
    return planned;
}

} // namespace

NetworkPlan planNetwork(double can, const std::vector<NetworkNode>& nodes, const BusInputs& bus,
                        std::vector<std::vector<PlanCandidate>> candidates, CanPhase phase)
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
        plan.failure->family = node.family;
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
        if (node.fixedValues) {
            candidates[i].clear();
            NetworkFailure failure;
            std::vector<DecodeWarning> warnings;
            std::optional<PlannedNode> planned = plannedFixedNode(node, can, bus, warnings, failure);
            if (!planned) {
                NetworkFailure& failed = fail(failure.kind, node);
                failed.refusal = failure.refusal;
                failed.rate = failure.rate;
                return plan;
            }
            for (DecodeWarning warning : warnings)
                advice.push_back({NetworkWarning::Kind::FixedBytesAdvice, i, warning});
            fixedSum += planned->row.samplePoint;
            ++fixedCount;
            plan.nodes.push_back(std::move(*planned));
            continue;
        }
        if (candidates[i].empty()) {
            fail(NetworkFailure::Kind::NoRow, node);
            return plan;
        }
        plan.nodes.push_back({node.name, node.fcpu, false, {}, 0, node.family, {}});
    }
    if (plan.nodes.empty())
        return plan;
    const double target = planTarget(bus, can, fixedCount ? std::optional(fixedSum / fixedCount) : std::nullopt);

    if (bus.samplePoint && bus.samplePoint->window()) {
        // Within a prescribed window, where every point inside is right,
        // the nodes agree first: of the narrowest spans that hold a point
        // of every node, those nearest the centre (their farther end
        // nearest it), and each node keeps its candidates inside one of
        // them.
        std::vector<std::pair<double, double>> spans;
        sweepCoveringWindows(pointsOf(candidates, plan.nodes, -HUGE_VAL), nodes.size(),
                             [&](double low, double high) { spans.emplace_back(low, high); });
        double tightest = HUGE_VAL;
        for (const auto& [low, high] : spans)
            tightest = std::min(tightest, high - low);
        const auto away = [&](const std::pair<double, double>& span) {
            return std::max(std::fabs(span.first - target), std::fabs(span.second - target));
        };
        spans.erase(std::remove_if(spans.begin(), spans.end(),
                                   [&](const auto& span) { return span.second - span.first > tightest + kEqualPercent; }),
                    spans.end());
        double nearest = HUGE_VAL;
        for (const auto& span : spans)
            nearest = std::min(nearest, away(span));
        for (std::vector<PlanCandidate>& own : candidates)
            own.erase(std::remove_if(own.begin(), own.end(),
                                     [&](const PlanCandidate& candidate) {
                                         const double at = candidate.row.samplePoint;
                                         return std::none_of(spans.begin(), spans.end(), [&](const auto& span) {
                                             return away(span) <= nearest + kEqualPercent
                                                    && at >= span.first - kEqualPercent
                                                    && at <= span.second + kEqualPercent;
                                         });
                                     }),
                      own.end());
    } else {
        // The free node farthest from the target decides how far every
        // free node may be: each keeps its candidates no farther.
        double farthest = 0;
        for (const std::vector<PlanCandidate>& own : candidates)
            if (!own.empty()) {
                double nearest = HUGE_VAL;
                for (const PlanCandidate& candidate : own)
                    nearest = std::min(nearest, std::fabs(candidate.row.samplePoint - target));
                farthest = std::max(farthest, nearest);
            }
        for (std::vector<PlanCandidate>& own : candidates)
            own.erase(std::remove_if(own.begin(), own.end(),
                                     [&](const PlanCandidate& candidate) {
                                         return std::fabs(candidate.row.samplePoint - target)
                                                > farthest + kEqualPercent;
                                     }),
                      own.end());
    }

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
    for (const std::vector<PlanCandidate>& own : candidates)
        for (const PlanCandidate& candidate : own)
            tolerances.push_back(toleranceOf(candidate));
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
        std::vector<PlanCandidate> kept;
        for (const PlanCandidate& candidate : candidates[i])
            if (toleranceOf(candidate) >= least - kEqualPercent && opensAt(candidate.row.samplePoint))
                kept.push_back(candidate);
        std::vector<CanRow> rows;
        for (const PlanCandidate& candidate : kept)
            rows.push_back(candidate.row);
        const PlanCandidate& taken =
            kept[preferredCanRow(rows, [](std::size_t) { return true; }, targetSamplePoint(bus, can))];
        node.row = taken.row;
        node.tolerancePercent = toleranceOf(taken);
        if (phase == CanPhase::Arbitration)
            node.values = encodeFamilyTiming(*node.family, node.row.timing).values;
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
        // A node whose rate is exact is not the cause where the accuracy
        // alone is beyond the network's tolerance: the node that sets
        // the tolerance is, and is warned of as such.
        if (std::fabs(node.row.error) > kEqualPercent
            && std::fabs(node.row.error) + bus.clockAccuracyPercent.value_or(0)
                   > plan.tolerancePercent + kEqualPercent)
            plan.warnings.push_back({NetworkWarning::Kind::RateErrorBeyondNetwork, i});
        if (!node.fixed) {
            if (phase == CanPhase::Arbitration && node.row.maxBusLength == 0)
                plan.warnings.push_back({NetworkWarning::Kind::NoBusReach, i});
            continue;
        }
        if (bus.lengthM && !canReaches(node.row.timing, node.fcpu, bus.nodeDelayNs, *bus.lengthM))
            plan.warnings.push_back({NetworkWarning::Kind::FixedBytesShortOfBus, i});
        if (canErrorAgainstTolerance(node.row, bus.clockAccuracyPercent.value_or(0), node.fcpu, can) > 0)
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

bool planBreaksItsRules(const NetworkPlan& plan)
{
    return std::any_of(plan.warnings.begin(), plan.warnings.end(), [](const NetworkWarning& warning) {
        return warning.kind == NetworkWarning::Kind::RateErrorBeyondNetwork
               || warning.kind == NetworkWarning::Kind::FixedBytesBeyondTolerance
               || warning.kind == NetworkWarning::Kind::FixedBytesShortOfBus;
    });
}

PlanClockLeft planClockErrorLeft(const NetworkPlan& plan)
{
    PlanClockLeft left;
    double largest = 0;
    for (std::size_t n = 0; n < plan.nodes.size(); ++n)
        if (std::fabs(plan.nodes[n].row.error) > largest) {
            largest = std::fabs(plan.nodes[n].row.error);
            left.node = n;
        }
    // As the plan decides a rate error beyond the network's tolerance.
    if (largest <= plan.tolerancePercent + kEqualPercent)
        left.percent = std::max(0.0, plan.tolerancePercent - largest);
    return left;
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

std::optional<std::vector<std::uint32_t>> parseRegisterValues(const std::string& text)
{
    const std::optional<std::vector<std::string>> texts = registerValueTexts(text);
    if (!texts)
        return std::nullopt;
    std::vector<std::uint32_t> values;
    for (const std::string& typed : *texts) {
        const std::optional<std::uint64_t> value = parseRegisterValue(typed);
        if (!value)
            return std::nullopt;
        values.push_back(std::uint32_t(*value));
    }
    return values;
}

bool valuesFitRegisters(const CanFamily& family, const std::vector<std::uint32_t>& values)
{
    if (values.size() != family.registers.size() && (!family.fd || values.size() != familyFdRegisterCount(family)))
        return false;
    for (std::size_t reg = 0; reg < values.size(); ++reg)
        if (values[reg] > (std::uint64_t{1} << familyRegister(family, reg).width) - 1)
            return false;
    return true;
}

NodeInputFault readNetworkNode(const std::string& name, const std::string& clock,
                               const std::optional<std::string>& values, const Notation& notation,
                               bool nameTaken, NetworkNode& node, const CanFamily& family)
{
    node = {name, 0, std::nullopt, &family};
    NodeInputFault fault = networkNodeFault({name, kClockMinHz, std::nullopt, &family}, nameTaken);
    if (fault != NodeInputFault::None)
        return fault;
    if (clock.find_first_not_of(" \t") == std::string::npos)
        return NodeInputFault::NoClock;
    const std::optional<double> fcpu = parseNumber(clock, notation);
    if (!fcpu || !handableClock(*fcpu))
        return NodeInputFault::Clock;
    std::optional<std::vector<std::uint32_t>> fixed;
    if (values) {
        fixed = parseRegisterValues(*values);
        if (!fixed) {
            if (leadingZeroByte(*values))
                return NodeInputFault::LeadingZeroBytes;
            return valuesFault(family);
        }
    }
    const NetworkNode read{name, *fcpu, fixed, &family};
    fault = networkNodeFault(read, nameTaken);
    if (fault == NodeInputFault::None)
        node = read;
    return fault;
}
