#include "calc/proof/model.h"

#include "calc/can/bus.h"
#include "calc/can/timing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace {

using Bits = std::vector<bool>;

// One node taking part in a run: its clock error (a fraction), its place,
// the bits it sends from its start of frame on (beyond them recessive),
// and whether it starts the frame at time 0.
struct Party {
    const ProofNode* node;
    double error;
    double positionM;
    Bits tx;
    bool starts;
    bool reads = true;  // samples the bus; one that only sends stops at its hard synchronisation
    // The bits at whose sample point it switches to its data timing (true)
    // or back, in their order.
    std::vector<std::pair<std::size_t, bool>> switches = {};
    bool echo = false;  // sees its own signal where it does not read: its secondary sampling
};

// What a party did, bit by bit from its start of frame: when it began
// each bit (the start of frame's sending, for the one that starts it),
// its sample point and what it read.
struct PartyTrace {
    std::vector<double> bitStart;
    std::vector<std::pair<double, bool>> bus;  // the bus as it saw it, change by change
    std::vector<std::array<double, 3>> samples;  // the earliest first; one sample: all three alike
    std::vector<char> value;  // a byte a bit, as it grows by one at every sample point
};

// The node's quantum as its clock, off by error, counts it.
double quantumNs(const ProofNode& node, double error)
{
    return canQuantumNs(node.timing, node.clockHz) * (1 + error);
}

// Its data quantum, scaled by the data rate sweep.
double dataQuantumNs(const ProofNode& node, double error, double dataScale)
{
    return canQuantumNs(node.fd->data, node.clockHz) * dataScale * (1 + error);
}

// The switches of a node reading or sending a frame: none for a classic
// node or a frame without a data phase.
std::vector<std::pair<std::size_t, bool>> switchesOf(const ProofNode& node, const FrameBits& frame)
{
    if (!node.fd || !frame.brsBit)
        return {};
    return {{*frame.brsBit, true}, {*frame.backBit, false}};
}

// The runs' event loop: every party's bit timing, the signals between
// them and the synchronisation rules.
class Run {
public:
    Run(std::vector<Party> parties, double nodeDelayNs, const CanAsymmetry& asymmetry = {}, double dataScale = 1)
        : parties(std::move(parties)), nodeDelayNs(nodeDelayNs), asymmetry(asymmetry), dataScale(dataScale)
    {
        const std::size_t count = this->parties.size();
        links.resize(count * count);
        states.resize(count);
        traces.resize(count);
        // Room for the bits of the longest party's frame at once.
        std::size_t bits = 0;
        for (const Party& party : this->parties)
            bits = std::max(bits, party.tx.size());
        for (std::size_t p = 0; p < count; ++p) {
            states[p].timing = &this->parties[p].node->timing;
            states[p].q = quantumNs(*this->parties[p].node, this->parties[p].error);
            traces[p].bitStart.reserve(bits + 2);
            traces[p].samples.reserve(bits + 2);
            traces[p].value.reserve(bits + 2);
        }
    }

    // Runs until every party has passed that many bits, or nothing is left
    // to happen.
    void until(std::size_t bits)
    {
        // The node that starts the frame takes its own start as its hard
        // synchronisation: its bits are timed from their sending, as the
        // round-trip rule takes them.
        for (std::size_t p = 0; p < parties.size(); ++p)
            if (parties[p].starts)
                edge(p, 0);
        while (true) {
            // The earliest event: a signal arriving, then a sample point,
            // then a bit's end.
            Event next;
            const auto earlier = [&](Event::Kind kind, double at, std::size_t which) {
                if (at < next.at)
                    next = {kind, at, which};
            };
            for (std::size_t l = 0; l < links.size(); ++l)
                if (links[l].waiting())
                    earlier(Event::Kind::Arrival, links[l].pending[links[l].head].first, l);
            for (std::size_t p = 0; p < parties.size(); ++p) {
                const State& s = states[p];
                if (s.edgeSeenAt)
                    earlier(Event::Kind::EdgeSeen, *s.edgeSeenAt, p);
                if (s.idle || s.bit >= bits)
                    continue;
                if (!s.sampled && (parties[p].reads || switchesAt(p)))
                    earlier(Event::Kind::SamplePoint, samplePoint(p), p);
                earlier(Event::Kind::BitEnd, bitEnd(p), p);
            }
            if (next.kind == Event::Kind::None)
                break;
            switch (next.kind) {
            case Event::Kind::Arrival:
                arrive(next.which);
                break;
            case Event::Kind::EdgeSeen: {
                const double at = *states[next.which].edgeSeenAt;
                states[next.which].edgeSeenAt.reset();
                edge(next.which, at);
                break;
            }
            case Event::Kind::SamplePoint:
                sample(next.which);
                break;
            case Event::Kind::BitEnd:
                endBit(next.which);
                break;
            case Event::Kind::None:
                break;
            }
            if (allStarted() && std::all_of(states.begin(), states.end(), [&](const State& s) { return s.bit >= bits; }))
                break;
        }
    }

    const PartyTrace& trace(std::size_t p) const { return traces[p]; }

    double delayNs(std::size_t from, std::size_t to) const
    {
        return nodeDelayNs / 2 + std::fabs(parties[from].positionM - parties[to].positionM) * kCableDelayNsPerMetre
               + nodeDelayNs / 2;
    }

private:
    // What happens next on the bus: a signal reaching a receiver (which is
    // the link), a party's controller seeing an edge on its clock, its
    // sample point or the end of its bit (which is the party); none where
    // nothing is left.
    struct Event {
        enum class Kind { None, Arrival, EdgeSeen, SamplePoint, BitEnd };
        Kind kind = Kind::None;
        double at = HUGE_VAL;
        std::size_t which = 0;
    };

    // What a receiver is yet to see of a sender, in the order sent.
    struct Link {
        std::vector<std::pair<double, bool>> pending;
        std::size_t head = 0;
        bool dominant = false;

        bool waiting() const { return head < pending.size(); }
    };
    // A bit starts where the one before it ended (the trace's bitStart).
    // Its quanta count from its origin, base plus originCount quanta: its
    // start, moved on where a resynchronisation lengthens phase 1; its
    // end is base plus endCount quanta, or where an edge ended it.
    struct State {
        const CanTiming* timing = nullptr;  // the phase's
        bool data = false;
        std::size_t nextSwitch = 0;
        double q = 0;
        bool idle = true;
        double base = 0;
        long originCount = 0, endCount = 0;
        std::optional<double> endAt;
        std::size_t bit = 0;
        bool sampled = false;
        bool lastDominant = false;
        bool syncedSinceSample = false;
        bool driving = false;
        std::optional<double> edgeSeenAt;  // an edge arrived, seen at the next period of the clock
    };

    bool allStarted() const
    {
        return std::none_of(states.begin(), states.end(), [](const State& s) { return s.idle; });
    }

    bool bitOf(std::size_t p, std::size_t bit) const { return bit < parties[p].tx.size() && parties[p].tx[bit]; }

    int bitQuanta(std::size_t p) const { return states[p].timing->bitQuanta(); }

    bool switchesAt(std::size_t p) const
    {
        const auto& switches = parties[p].switches;
        return states[p].nextSwitch < switches.size() && switches[states[p].nextSwitch].first == states[p].bit;
    }

    double origin(std::size_t p) const { return states[p].base + states[p].originCount * states[p].q; }

    double samplePoint(std::size_t p) const
    {
        const State& s = states[p];
        return s.base + (s.originCount + s.timing->samplePointQuanta()) * s.q;
    }

    double bitEnd(std::size_t p) const
    {
        const State& s = states[p];
        return s.endAt ? *s.endAt : s.base + s.endCount * s.q;
    }

    // The party sends a value from time at on: every node sees the change
    // after its delay.
    void drive(std::size_t p, bool dominant, double at)
    {
        if (states[p].driving == dominant)
            return;
        states[p].driving = dominant;
        for (std::size_t r = 0; r < parties.size(); ++r) {
            if (!(parties[r].reads || states[r].idle || (r == p && parties[p].echo)))
                continue;
            // A recessive level arrives late by the asymmetry; a recessive
            // bit shorter than that is lost.
            Link& link = links[p * parties.size() + r];
            const double arrival =
                at + delayNs(p, r) + (dominant ? 0 : r == p ? asymmetry.transmitterNs : asymmetry.receiverNs);
            if (dominant && link.waiting() && !link.pending.back().second && link.pending.back().first >= arrival) {
                link.pending.pop_back();
                continue;
            }
            link.pending.push_back({arrival, dominant});
        }
    }

    bool busAt(std::size_t r) const
    {
        for (std::size_t s = 0; s < parties.size(); ++s)
            if (links[s * parties.size() + r].dominant)
                return true;
        return false;
    }

    bool busAt(std::size_t r, double at) const
    {
        const auto& changes = traces[r].bus;
        auto after = std::upper_bound(changes.begin(), changes.end(), at,
                                      [](double t, const std::pair<double, bool>& c) { return t < c.first; });
        return after != changes.begin() && std::prev(after)->second;
    }

    void arrive(std::size_t l)
    {
        const std::size_t r = l % parties.size();
        const auto [at, dominant] = links[l].pending[links[l].head++];
        const bool before = busAt(r);
        links[l].dominant = dominant;
        const bool now = busAt(r);
        if (before == now)
            return;
        traces[r].bus.push_back({at, now});
        // The controller takes the edge at the first period of its clock
        // after it arrives and counts its quanta from there: as its clock's
        // phase against the edge is any, a whole period late.
        if (now && !states[r].edgeSeenAt && (parties[r].reads || states[r].idle))
            states[r].edgeSeenAt = at + states[r].q / states[r].timing->quantumPeriods;
    }

    void startBit(std::size_t p, double at)
    {
        State& s = states[p];
        s.sampled = false;
        traces[p].bitStart.push_back(at);
        drive(p, bitOf(p, s.bit), at);
    }

    void edge(std::size_t p, double at)
    {
        State& s = states[p];
        const CanTiming& t = *s.timing;
        // The transmitter sees its own bits late in the data phase and
        // takes none of their edges.
        if (s.data && parties[p].starts)
            return;
        const EdgeAction action = edgeAction({s.idle, s.syncedSinceSample, s.lastDominant,
                                              s.driving && bitOf(p, s.bit), (at - origin(p)) / s.q,
                                              t.samplePointQuanta(), (bitEnd(p) - origin(p)) / s.q, t.sjw});
        if (action != EdgeAction::Ignore && action != EdgeAction::HardSync)
            s.syncedSinceSample = true;
        switch (action) {
        case EdgeAction::HardSync:
            s.idle = false;
            s.base = at;
            s.originCount = 0;
            s.endCount = t.bitQuanta();
            s.endAt.reset();
            s.bit = 0;
            s.sampled = false;
            s.lastDominant = false;
            s.syncedSinceSample = true;
            startBit(p, at);
            break;
        case EdgeAction::Restart:
            s.base = at;
            s.endCount = s.endCount - s.originCount;
            s.originCount = 0;
            s.endAt.reset();
            break;
        case EdgeAction::Lengthen:
            s.originCount += t.sjw;
            s.endCount += t.sjw;
            break;
        case EdgeAction::EndAtEdge:
            s.endAt = at;
            break;
        case EdgeAction::Shorten:
            s.endCount -= t.sjw;
            break;
        case EdgeAction::Ignore:
            break;
        }
    }

    void sample(std::size_t p)
    {
        State& s = states[p];
        const double at = samplePoint(p);
        if (parties[p].reads)
            record(p, at);
        s.sampled = true;
        s.syncedSinceSample = false;
        if (switchesAt(p))
            switchPhase(p, at);
    }

    // At the sample point: the bit's phase 2 and the bits after it at the
    // other timing.
    void switchPhase(std::size_t p, double at)
    {
        State& s = states[p];
        const ProofNode& node = *parties[p].node;
        s.data = parties[p].switches[s.nextSwitch++].second;
        s.timing = s.data ? &node.fd->data : &node.timing;
        s.q = s.data ? dataQuantumNs(node, parties[p].error, dataScale) : quantumNs(node, parties[p].error);
        s.base = at;
        s.originCount = -s.timing->samplePointQuanta();
        s.endCount = s.originCount + s.timing->bitQuanta();
        s.endAt.reset();
    }

    void record(std::size_t p, double at)
    {
        State& s = states[p];
        std::array<double, 3> times{at, at, at};
        bool value = busAt(p, at);
        if (s.timing->threeSamples && !s.data) {
            const double spacing = parties[p].node->sampleSpacingTq * s.q;
            times = {at - 2 * spacing, at - spacing, at};
            value = busAt(p, times[0]) + busAt(p, times[1]) + busAt(p, times[2]) >= 2;
        }
        PartyTrace& trace = traces[p];
        trace.samples.resize(s.bit + 1, {NAN, NAN, NAN});
        trace.value.resize(s.bit + 1, false);
        trace.samples[s.bit] = times;
        trace.value[s.bit] = value;
        s.lastDominant = value;
    }

    void endBit(std::size_t p)
    {
        State& s = states[p];
        const double at = bitEnd(p);
        if (s.endAt) {
            s.base = *s.endAt;
            s.originCount = 0;
        } else {
            s.originCount = s.endCount;
        }
        s.endCount = s.originCount + bitQuanta(p);
        s.endAt.reset();
        ++s.bit;
        startBit(p, at);
    }

    std::vector<Party> parties;
    double nodeDelayNs;
    CanAsymmetry asymmetry;
    double dataScale;
    std::vector<Link> links;                                  // sender * count + receiver
    std::vector<State> states;
    std::vector<PartyTrace> traces;
};

// The margin of the receiver's sampling of one bit: the distance from its
// sample point to the nearest change of the bus it saw, either side, the
// one an edge would have to cross to change what it reads; for three
// samples, of the two neighbouring samples that carry the majority.
double marginOf(const std::array<double, 3>& samples, const std::vector<std::pair<double, bool>>& bus)
{
    const auto after = std::upper_bound(bus.begin(), bus.end(), samples[1],
                                        [](double t, const std::pair<double, bool>& c) { return t < c.first; });
    const double start = after == bus.begin() ? -HUGE_VAL : std::prev(after)->first;
    const double end = after == bus.end() ? HUGE_VAL : after->first;
    const double one = std::min(samples[2] - start, end - samples[2]);
    if (samples[0] == samples[2])
        return one;
    return std::max(std::min(samples[0] - start, end - samples[1]), std::min(samples[1] - start, end - samples[2]));
}

// Takes a margin into the node's proof: its smallest, and its smallest of
// the data phase and of its secondary sampling.
void take(NodeProof& proof, double margin, double quantumNs, ProofStimulus stimulus, std::size_t bit,
          ProofPoint point)
{
    if (point == ProofPoint::Arbitration)
        proof.arbitrationMarginNs = std::min(proof.arbitrationMarginNs, margin);
    if (point == ProofPoint::Data)
        proof.dataMarginNs = std::min(proof.dataMarginNs, margin);
    if (point == ProofPoint::Secondary)
        proof.secondaryMarginNs = std::min(proof.secondaryMarginNs, margin);
    if (margin < proof.marginNs) {
        proof.marginNs = margin;
        proof.marginTq = margin / quantumNs;
        proof.stimulus = stimulus;
        proof.bit = static_cast<int>(bit);
        proof.point = point;
    }
    if (!(margin > 0))
        proof.ok = false;
}

// Takes one sampled bit into the node's proof; the bit window's spans of
// the arbitration phase only, whose bits are of one length.
void account(NodeProof& proof, const ProofNode& node, const PartyTrace& receiver, const PartyTrace& sender,
             double delayNs, std::size_t bit, bool expected, ProofStimulus stimulus,
             ProofPoint point = ProofPoint::Arbitration)
{
    if (bit >= receiver.samples.size() || bit + 1 >= sender.bitStart.size() || std::isnan(receiver.samples[bit][2])) {
        proof.ok = false;
        return;
    }
    const double start = sender.bitStart[bit] + delayNs, end = sender.bitStart[bit + 1] + delayNs;
    // Read wrong, the margin is how far the sample point lies past the edge.
    const double distance = marginOf(receiver.samples[bit], receiver.bus);
    const double margin = receiver.value[bit] == expected ? distance : -distance;
    const double middle = receiver.samples[bit][1];
    // Nearer another bit than the one it reads: out of step.
    const double half = (end - start) / 2;
    if ((middle < start - half || middle > end + half) && proof.outOfStepBit < 0) {
        proof.outOfStepBit = static_cast<int>(bit);
        proof.outOfStepStimulus = stimulus;
    }
    if (receiver.value[bit] != expected)
        proof.ok = false;
    if (point != ProofPoint::Arbitration) {
        take(proof, margin, canQuantumNs(node.fd->data, node.clockHz), stimulus, bit, point);
        return;
    }
    if (!proof.sawBits) {
        proof.startEarliestNs = proof.startLatestNs = start - middle;
        proof.endEarliestNs = proof.endLatestNs = end - middle;
        proof.sawBits = true;
    }
    proof.startEarliestNs = std::min(proof.startEarliestNs, start - middle);
    proof.startLatestNs = std::max(proof.startLatestNs, start - middle);
    proof.endEarliestNs = std::min(proof.endEarliestNs, end - middle);
    proof.endLatestNs = std::max(proof.endLatestNs, end - middle);
    take(proof, margin, quantumNs(node, 0), stimulus, bit, point);
}

// The transmitter's check of its own data-phase bits: each at its
// secondary sample point where its compensation is on (the bit's start,
// the loop delay as it measures it, whole clock periods rounded up, and its
// offset, scaled with the data quantum), else at its data sample point,
// against the bus as it saw it.
void accountSecondary(NodeProof& proof, const ProofNode& node, double error, double nodeDelayNs, double dataScale,
                      const PartyTrace& own, const Bits& sent, std::size_t from, std::size_t to,
                      ProofStimulus stimulus)
{
    const double periodNs = 1e9 / node.clockHz * (1 + error);
    const CanTiming& data = node.fd->data;
    const double offsetNs =
        node.fd->tdc.on ? (double(canLoopDelayPeriods(node.clockHz, nodeDelayNs)) + node.fd->tdc.offset * dataScale) * periodNs
                        : data.samplePointQuanta() * dataQuantumNs(node, error, dataScale);
    for (std::size_t bit = from; bit <= to && bit < own.bitStart.size(); ++bit) {
        const double at = own.bitStart[bit] + offsetNs;
        const auto after = std::upper_bound(own.bus.begin(), own.bus.end(), at,
                                            [](double t, const std::pair<double, bool>& c) { return t < c.first; });
        const bool value = after != own.bus.begin() && std::prev(after)->second;
        const bool expected = bit < sent.size() && sent[bit];
        const double distance = marginOf({at, at, at}, own.bus);
        if (value != expected)
            proof.ok = false;
        take(proof, value == expected ? distance : -distance, canQuantumNs(data, node.clockHz), stimulus, bit,
             ProofPoint::Secondary);
    }
}

void merge(NodeProof& into, const NodeProof& from)
{
    if (!from.sawBits && from.ok)
        return;
    if (from.marginNs < into.marginNs) {
        into.marginNs = from.marginNs;
        into.marginTq = from.marginTq;
        into.stimulus = from.stimulus;
        into.bit = from.bit;
        into.point = from.point;
        into.from = from.from;
    }
    into.arbitrationMarginNs = std::min(into.arbitrationMarginNs, from.arbitrationMarginNs);
    into.dataMarginNs = std::min(into.dataMarginNs, from.dataMarginNs);
    into.secondaryMarginNs = std::min(into.secondaryMarginNs, from.secondaryMarginNs);
    into.ok = into.ok && from.ok;
    if (into.outOfStepBit < 0 && from.outOfStepBit >= 0) {
        into.outOfStepBit = from.outOfStepBit;
        into.outOfStepStimulus = from.outOfStepStimulus;
    }
    if (!from.sawBits)
        return;
    if (!into.sawBits) {
        into.startEarliestNs = from.startEarliestNs;
        into.startLatestNs = from.startLatestNs;
        into.endEarliestNs = from.endEarliestNs;
        into.endLatestNs = from.endLatestNs;
        into.sawBits = true;
        return;
    }
    into.startEarliestNs = std::min(into.startEarliestNs, from.startEarliestNs);
    into.startLatestNs = std::max(into.startLatestNs, from.startLatestNs);
    into.endEarliestNs = std::min(into.endEarliestNs, from.endEarliestNs);
    into.endLatestNs = std::max(into.endLatestNs, from.endLatestNs);
}

// The longest stuffed standard frame with 8 data bytes has 98 bits from
// its start to its CRC and up to 24 stuff bits; its worst stretch between
// resynchronising edges repeated over them: the start of frame and four
// dominant bits, then five recessive and five dominant in turn.
Bits stuffingBits()
{
    Bits bits(5, true);
    while (bits.size() < 122)
        for (bool dominant : {false, true})
            for (int i = 0; i < 5 && bits.size() < 122; ++i)
                bits.push_back(dominant);
    bits.insert(bits.end(), 3, false);
    return bits;
}

// An error flag: six dominant bits, which break the stuffing rule, so
// that every other node detects an error at the sixth and sends its own
// flag from the bit after it.
constexpr std::size_t kErrorFlagBits = 6;

// The first node's bits: the start of frame, a recessive bit, its error
// flag from the edge on, then recessive (its delimiter).
Bits errorFlagBits()
{
    Bits bits = {true, false};
    bits.insert(bits.end(), kErrorFlagBits, true);
    bits.insert(bits.end(), kErrorFlagBits + 4, false);
    return bits;
}

// The other node's: recessive until it has seen the first flag's sixth
// bit, its own flag from the next, then recessive.
Bits echoedFlagBits()
{
    Bits bits(2 + kErrorFlagBits, false);
    bits.insert(bits.end(), kErrorFlagBits, true);
    bits.insert(bits.end(), 4, false);
    return bits;
}

// The last bit read: the delimiter's first, the bit after both flags,
// which each must read recessive after the longest drift without an edge.
constexpr std::size_t kErrorFlagLastBit = 2 + 2 * kErrorFlagBits;

// The identifiers arbitration is run with, the winner's and the loser's:
// they differ on the last identifier bit, after a dominant bit and after
// a recessive one, and early after a dominant bit.
constexpr std::pair<std::uint32_t, std::uint32_t> kArbitrationPairs[] = {
    {0x7FC, 0x7FD}, {0x7FE, 0x7FF}, {0x07F, 0x17F}};

// The stimuli whose margins depend on the bus's length.
bool distantJob(ProofStimulus stimulus)
{
    return stimulus == ProofStimulus::Arbitration || stimulus == ProofStimulus::Acknowledge
           || stimulus == ProofStimulus::ErrorFlag;
}

// The bits a receiver reads of a stimulus sent by one transmitter.
std::size_t receivedBits(const Bits& bits)
{
    return bits.size() - 1;
}

} // namespace

EdgeAction edgeAction(const EdgeSeen& edge)
{
    if (edge.idle)
        return EdgeAction::HardSync;
    if (edge.syncedSinceSample || edge.lastSampleDominant)
        return EdgeAction::Ignore;
    if (edge.phaseTq < edge.samplePointTq) {
        if (edge.phaseTq > 0 && edge.sendingDominant)
            return EdgeAction::Ignore;
        return edge.phaseTq <= edge.sjw ? EdgeAction::Restart : EdgeAction::Lengthen;
    }
    return edge.bitTq - edge.phaseTq <= edge.sjw ? EdgeAction::EndAtEdge : EdgeAction::Shorten;
}

ProofNode proofNodeOf(const PlannedNode& node)
{
    return {node.name, node.row.timing, node.fcpu, node.family->threeSampleSpacingTq, std::nullopt};
}

ProofNode proofNodeOf(const PlannedNode& node, const FdPlannedNode& fd)
{
    ProofNode proof = proofNodeOf(node);
    proof.fd = ProofFdNode{fd.data.timing, fd.data.tdc};
    return proof;
}

ProofFrame defaultFdProofFrame()
{
    ProofFrame frame;
    const std::vector<std::uint8_t> classic = frame.data;
    frame.data.clear();
    while (frame.data.size() < 64)
        frame.data.insert(frame.data.end(), classic.begin(), classic.end());
    frame.fd = true;
    frame.brs = true;
    return frame;
}

bool fdFrameLength(std::size_t bytes)
{
    return std::find(std::begin(kFdFrameLengths), std::end(kFdFrameLengths), bytes) != std::end(kFdFrameLengths);
}

ProofFrameRead readProofFrame(const std::string& text)
{
    const std::size_t hash = text.find('#');
    if (hash == std::string::npos)
        return {};
    const auto hexDigit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    std::string id = text.substr(0, hash);
    if (id.size() > 2 && id[0] == '0' && (id[1] == 'x' || id[1] == 'X'))
        id = id.substr(2);
    if (id.empty() || id.size() > 3)
        return {};
    ProofFrame frame;
    frame.id = 0;
    for (char c : id) {
        if (hexDigit(c) < 0)
            return {};
        frame.id = frame.id * 16 + hexDigit(c);
    }
    std::string data = text.substr(hash + 1);
    if (!data.empty() && data[0] == '#') {
        // The flags as can-utils writes them: BRS 1, ESI 2, and FDF 4,
        // which ## implies.
        if (data.size() < 2 || hexDigit(data[1]) < 0 || hexDigit(data[1]) > 7)
            return {};
        frame.fd = true;
        frame.brs = (hexDigit(data[1]) & 1) != 0;
        frame.esi = (hexDigit(data[1]) & 2) != 0;
        data = data.substr(2);
    }
    if (frame.id > 0x7FF || data.size() % 2 != 0)
        return {};
    frame.data.clear();
    for (std::size_t i = 0; i < data.size(); i += 2) {
        if (hexDigit(data[i]) < 0 || hexDigit(data[i + 1]) < 0)
            return {};
        frame.data.push_back(static_cast<std::uint8_t>(hexDigit(data[i]) * 16 + hexDigit(data[i + 1])));
    }
    if (frame.fd ? !fdFrameLength(frame.data.size()) : frame.data.size() > 8)
        return {std::nullopt, frame.fd};
    return {frame};
}

std::uint32_t canCrc(const std::vector<bool>& ones, int width, std::uint32_t polynomial, std::uint32_t init)
{
    const std::uint32_t mask = (std::uint32_t(1) << width) - 1;
    std::uint32_t crc = init;
    for (bool bit : ones) {
        const bool next = ((crc >> (width - 1)) & 1) != bit;
        crc = (crc << 1) & mask;
        if (next)
            crc ^= polynomial;
    }
    return crc;
}

namespace {

// The data length code of a length: 0 to 8 themselves, then 12, 16, 20,
// 24, 32, 48, 64 as 9 to 15.
std::uint32_t dataLengthCode(std::size_t bytes)
{
    std::uint32_t code = 0;
    while (kFdFrameLengths[code] < bytes)
        ++code;
    return code;
}

} // namespace

FrameBits frameBits(const ProofFrame& frame)
{
    // The bits as sent, a recessive 1 true; dominant true on the wire. The
    // longest frame's room taken at once: the proof sends frames by the
    // thousand.
    const std::size_t longest = 64 + 8 * frame.data.size();
    std::vector<bool> plain;
    plain.reserve(longest);
    plain.push_back(false);
    const auto put = [&](std::uint32_t value, int width) {
        for (int b = width - 1; b >= 0; --b)
            plain.push_back((value >> b) & 1);
    };
    put(frame.id, 11);
    put(0, 1);  // RTR (FD: RRS)
    put(0, 1);  // IDE
    std::size_t brsPlain = 0;
    if (frame.fd) {
        put(1, 1);  // FDF
        put(0, 1);  // res
        brsPlain = plain.size();
        put(frame.brs, 1);
        put(frame.esi, 1);
        put(dataLengthCode(frame.data.size()), 4);
    } else {
        put(0, 1);  // r0
        put(static_cast<std::uint32_t>(frame.data.size()), 4);
    }
    for (std::uint8_t byte : frame.data)
        put(byte, 8);
    FrameBits result;
    std::vector<bool> ones;  // stuffed, as sent
    ones.reserve(longest + longest / 4 + 16);
    const auto stuff = [&](const std::vector<bool>& bits, bool lastStuffed) {
        int run = 0;
        bool last = false;
        for (std::size_t i = 0; i < bits.size(); ++i) {
            if (frame.fd && i == brsPlain && frame.brs)
                result.brsBit = ones.size();
            ones.push_back(bits[i]);
            run = i > 0 && bits[i] == last ? run + 1 : 1;
            last = bits[i];
            if (run == 5 && (lastStuffed || i + 1 < bits.size())) {
                ones.push_back(!last);
                ++result.stuffBits;
                last = !last;
                run = 1;
            }
        }
    };
    if (!frame.fd) {
        put(canCrc(plain, 15, 0x4599, 0), 15);
        stuff(plain, true);
    } else {
        stuff(plain, false);
        const bool crc17 = frame.data.size() <= 16;
        const int width = crc17 ? 17 : 21;
        const std::uint32_t count = std::uint32_t(result.stuffBits % 8);
        const std::uint32_t gray = count ^ (count >> 1);
        const std::uint32_t parity = ((gray >> 2) ^ (gray >> 1) ^ gray) & 1;
        std::vector<bool> field;
        for (int b = 2; b >= 0; --b)
            field.push_back((gray >> b) & 1);
        field.push_back(parity);
        std::vector<bool> covered = ones;
        covered.insert(covered.end(), field.begin(), field.end());
        const std::uint32_t crc =
            canCrc(covered, width, crc17 ? 0x1685B : 0x102899, std::uint32_t(1) << (width - 1));
        for (int b = width - 1; b >= 0; --b)
            field.push_back((crc >> b) & 1);
        for (std::size_t i = 0; i < field.size(); ++i) {
            if (i % 4 == 0)
                ones.push_back(!ones.back());
            ones.push_back(field[i]);
        }
    }
    Bits bits;
    bits.reserve(ones.size() + 10);
    for (bool one : ones)
        bits.push_back(!one);
    if (result.brsBit)
        result.backBit = bits.size();
    bits.push_back(false);  // CRC delimiter
    result.ackSlot = bits.size();
    bits.push_back(false);  // the acknowledgement slot, as its transmitter sends it
    bits.insert(bits.end(), 8, false);  // its delimiter and the end of frame
    result.bits = std::move(bits);
    return result;
}

namespace {

// An FD stimulus's frame: the typed frame's identifier with BRS and 64
// bytes, its data phase's bits given, the bits around them kept.
FrameBits withDataPhase(std::uint32_t id, const std::function<bool(std::size_t)>& dataBit)
{
    ProofFrame frame = defaultFdProofFrame();
    frame.id = id;
    FrameBits bits = frameBits(frame);
    for (std::size_t bit = *bits.brsBit + 1; bit < *bits.backBit; ++bit)
        bits.bits[bit] = dataBit(bit - *bits.brsBit - 1);
    return bits;
}

// The data phase's longest stretch between resynchronising edges: after
// BRS (recessive) four more recessive bits, then five dominant and five
// recessive in turn.
FrameBits dataStuffingBits(std::uint32_t id)
{
    return withDataPhase(id, [](std::size_t i) { return (i + 1) / 5 % 2 == 1; });
}

// The rate switch followed by the longest stretch the stuffing allows:
// BRS, ESI and the first three bits of DLC 15 recessive, the stuff bit the
// first edge; the data bytes all recessive.
FrameBits rateSwitchBits(std::uint32_t id)
{
    ProofFrame frame = defaultFdProofFrame();
    frame.id = id;
    frame.esi = true;
    frame.data.assign(64, 0xFF);
    return frameBits(frame);
}

// An error in the data phase: after BRS four more recessive bits, an edge
// and six dominant bits at the data rate, at whose last sample point every
// node detects the stuff error and switches back; the transmitter's and
// the receiver's flags from the next bit, six dominant bits at the
// arbitration timing, then the delimiter. flagFrom is the first flag bit.
struct DataErrorBits {
    FrameBits transmitter;
    Bits receiver;
    std::size_t flagFrom;
};

DataErrorBits dataErrorBits(std::uint32_t id)
{
    FrameBits frame = withDataPhase(id, [](std::size_t) { return false; });
    const std::size_t edge = *frame.brsBit + 5;
    const std::size_t flagFrom = edge + 6;
    frame.backBit = flagFrom - 1;
    frame.bits.resize(edge, false);
    frame.bits.insert(frame.bits.end(), 6 + kErrorFlagBits, true);
    frame.bits.insert(frame.bits.end(), 8, false);
    Bits receiver(flagFrom, false);
    receiver.insert(receiver.end(), kErrorFlagBits, true);
    receiver.insert(receiver.end(), 8, false);
    return {frame, receiver, flagFrom};
}

// Whether the receiver samples the bit in the data phase.
ProofPoint pointOf(const ProofNode& node, const FrameBits& frame, std::size_t bit)
{
    return node.fd && frame.brsBit && bit > *frame.brsBit && bit <= *frame.backBit ? ProofPoint::Data
                                                                                    : ProofPoint::Arbitration;
}

} // namespace

// The bits every stimulus sends with a frame, made once for a proof's
// thousands of runs: the stuffing's, the frame's, the FD stimuli's and
// arbitration's pairs of classic frames (the arbitration phase is what they
// prove), the frame's first eight bytes their data.
struct StimulusFrames {
    // A pair's frames: the winner's, and the loser's bits to the one it
    // loses on.
    struct Contest {
        FrameBits far;
        Bits own;
    };

    explicit StimulusFrames(const ProofFrame& frame)
        : stuffing{stuffingBits()}, frame(frameBits(frame)), dataStuffing(dataStuffingBits(frame.id)),
          rateSwitch(rateSwitchBits(frame.id)), dataError(dataErrorBits(frame.id))
    {
        const std::vector<std::uint8_t> data(frame.data.begin(),
                                             frame.data.begin() + long(std::min<std::size_t>(frame.data.size(), 8)));
        for (const auto& [winner, loser] : kArbitrationPairs)
            arbitration.push_back({frameBits({winner, data}), frameBits({loser, data}).bits});
    }

    FrameBits stuffing;
    FrameBits frame;
    FrameBits dataStuffing;
    FrameBits rateSwitch;
    DataErrorBits dataError;
    std::vector<Contest> arbitration;
};

namespace {

PairRun runWithFrames(ProofStimulus stimulus, const ProofNode& transmitter, double transmitterError,
                      const ProofNode& receiver, double receiverError, double distanceM, double nodeDelayNs,
                      const StimulusFrames& frames, const CanAsymmetry& asymmetry, double dataScale)
{
    PairRun result;
    // A frame sent by the transmitter alone and read by the receiver; the
    // transmitter checks its data phase at its secondary sample point.
    const auto sendFrame = [&](const FrameBits& sent) {
        Party sender{&transmitter, transmitterError, 0, sent.bits, true, false, switchesOf(transmitter, sent)};
        sender.echo = !sender.switches.empty();
        Run run({sender, {&receiver, receiverError, distanceM, {}, false, true, switchesOf(receiver, sent)}},
                nodeDelayNs, asymmetry, dataScale);
        const std::size_t last = receivedBits(sent.bits);
        run.until(last + 2);
        for (std::size_t bit = 0; bit < last; ++bit)
            account(result.receiver, receiver, run.trace(1), run.trace(0), run.delayNs(0, 1), bit, sent.bits[bit],
                    stimulus, pointOf(receiver, sent, bit));
        if (sender.echo)
            accountSecondary(result.transmitter, transmitter, transmitterError, nodeDelayNs, dataScale, run.trace(0),
                             sent.bits, *sent.brsBit + 1, *sent.backBit, stimulus);
    };
    switch (stimulus) {
    case ProofStimulus::ErrorFlag: {
        // Both nodes' flags on the bus, each read by both to the
        // delimiter.
        Run run({{&transmitter, transmitterError, 0, errorFlagBits(), true},
                 {&receiver, receiverError, distanceM, echoedFlagBits(), false}},
                nodeDelayNs, asymmetry, dataScale);
        run.until(kErrorFlagLastBit + 2);
        for (std::size_t bit = 0; bit <= kErrorFlagLastBit; ++bit) {
            const bool dominant = bit == 0 || (bit >= 2 && bit < kErrorFlagLastBit);
            account(result.receiver, receiver, run.trace(1), run.trace(0), run.delayNs(0, 1), bit, dominant,
                    stimulus);
            account(result.transmitter, transmitter, run.trace(0), run.trace(1), run.delayNs(1, 0), bit, dominant,
                    stimulus);
        }
        break;
    }
    case ProofStimulus::Stuffing:
        sendFrame(frames.stuffing);
        break;
    case ProofStimulus::Frame:
        sendFrame(frames.frame);
        break;
    case ProofStimulus::DataStuffing:
        sendFrame(frames.dataStuffing);
        break;
    case ProofStimulus::RateSwitch:
        sendFrame(frames.rateSwitch);
        break;
    case ProofStimulus::DataErrorFlag: {
        const DataErrorBits& bits = frames.dataError;
        const FrameBits& sent = bits.transmitter;
        Run run({{&transmitter, transmitterError, 0, sent.bits, true, true, switchesOf(transmitter, sent)},
                 {&receiver, receiverError, distanceM, bits.receiver, false, true, switchesOf(receiver, sent)}},
                nodeDelayNs, asymmetry, dataScale);
        const std::size_t delimiter = bits.flagFrom + kErrorFlagBits;
        run.until(delimiter + 2);
        for (std::size_t bit = 0; bit <= delimiter; ++bit) {
            account(result.receiver, receiver, run.trace(1), run.trace(0), run.delayNs(0, 1), bit, sent.bits[bit],
                    stimulus, pointOf(receiver, sent, bit));
            if (bit >= bits.flagFrom)
                account(result.transmitter, transmitter, run.trace(0), run.trace(1), run.delayNs(1, 0), bit,
                        sent.bits[bit], stimulus);
        }
        if (transmitter.fd)
            accountSecondary(result.transmitter, transmitter, transmitterError, nodeDelayNs, dataScale, run.trace(0),
                             sent.bits, *sent.brsBit + 1, *sent.backBit, stimulus);
        break;
    }
    case ProofStimulus::Arbitration: {
        // The near node starts a frame and loses arbitration to the far
        // one, which started on its start of frame; from the bit it lost
        // on, it sends recessive but for its acknowledgement, and reads
        // the far node's frame to its end.
        for (const StimulusFrames::Contest& contest : frames.arbitration) {
            const Bits& far = contest.far.bits;
            const std::size_t ackSlot = contest.far.ackSlot;
            const Bits& own = contest.own;
            std::size_t lost = 0;
            while (own[lost] == far[lost])
                ++lost;
            Bits near(own.begin(), own.begin() + long(lost) + 1);
            near.resize(far.size(), false);
            near[ackSlot] = true;
            Bits read = far;
            read[ackSlot] = true;
            Run run({{&transmitter, transmitterError, 0, near, true}, {&receiver, receiverError, distanceM, far, false}},
                    nodeDelayNs, asymmetry, dataScale);
            run.until(far.size());
            NodeProof loserProof;
            for (std::size_t bit = lost; bit + 1 < far.size(); ++bit)
                if (bit != ackSlot)
                    account(loserProof, transmitter, run.trace(0), run.trace(1), run.delayNs(1, 0), bit, read[bit],
                            stimulus);
            merge(result.transmitter, loserProof);
        }
        break;
    }
    case ProofStimulus::Acknowledge: {
        const FrameBits& sent = frames.frame;
        const std::size_t ackSlot = sent.ackSlot;
        Bits ack(ackSlot + 1, false);
        ack[ackSlot] = true;
        Run run({{&transmitter, transmitterError, 0, sent.bits, true, true, switchesOf(transmitter, sent)},
                 {&receiver, receiverError, distanceM, ack, false, true, switchesOf(receiver, sent)}},
                nodeDelayNs, asymmetry, dataScale);
        run.until(ackSlot + 3);
        account(result.transmitter, transmitter, run.trace(0), run.trace(1), run.delayNs(1, 0), ackSlot, true,
                stimulus);
        break;
    }
    }
    return result;
}

} // namespace

PairRun runStimulus(ProofStimulus stimulus, const ProofNode& transmitter, double transmitterError,
                    const ProofNode& receiver, double receiverError, double distanceM, double nodeDelayNs,
                    const ProofFrame& frame, const CanAsymmetry& asymmetry, double dataScale)
{
    return runWithFrames(stimulus, transmitter, transmitterError, receiver, receiverError, distanceM, nodeDelayNs,
                         StimulusFrames(frame), asymmetry, dataScale);
}

SampleTrace traceReceiver(const std::vector<bool>& bits, const ProofNode& transmitter, double transmitterError,
                          const ProofNode& receiver, double receiverError, double delayNs,
                          const std::vector<bool>& receiverBits)
{
    // The delay each way is the two halves of the node delay, no cable.
    Run run({{&transmitter, transmitterError, 0, bits, true}, {&receiver, receiverError, 0, receiverBits, false}},
            delayNs);
    run.until(bits.size());
    SampleTrace trace;
    const PartyTrace& r = run.trace(1);
    trace.bitStartsNs = r.bitStart;
    for (std::size_t bit = 0; bit < r.samples.size(); ++bit) {
        trace.samplesNs.push_back(r.samples[bit][2]);
        trace.values.push_back(r.value[bit]);
    }
    return trace;
}

// The jobs of a proof: each setting (nodes of one timing at one clock are
// run once) receiving the stuffing, the error flags and the frame from
// the settings that bound every transmitter (below), each node's
// acknowledgement by the node farthest from it, and arbitration between
// the two ends, each starting.
Prover::Prover(ProofInputs given) : inputs(std::move(given)), frames(std::make_unique<StimulusFrames>(inputs.frame))
{
    // One node is proven against a partner of its own setting at the far end.
    if (inputs.nodes.size() == 1) {
        inputs.nodes.push_back(inputs.nodes.front());
        inputs.nodes.back().name += "'";
        partnerAdded = true;
    }
    proof.nodes.assign(inputs.nodes.size(), NodeProof{});
    const std::size_t count = inputs.nodes.size();
    const auto same = [](const ProofNode& a, const ProofNode& b) {
        return a.timing == b.timing && a.clockHz == b.clockHz && a.sampleSpacingTq == b.sampleSpacingTq
               && a.fd == b.fd;
    };
    std::vector<std::size_t> first;  // of each setting
    std::vector<std::size_t> members;
    settingOf.resize(count);
    for (std::size_t n = 0; n < count; ++n) {
        std::size_t s = 0;
        while (s < first.size() && !same(inputs.nodes[first[s]], inputs.nodes[n]))
            ++s;
        if (s == first.size()) {
            first.push_back(n);
            members.push_back(0);
        }
        settingOf[n] = s;
        ++members[s];
    }
    // A transmitter gives a receiver no more than its bits' length: each
    // receiving setting reads those of the other settings with the
    // shortest and the longest bit, which drift from it the farthest either
    // way, and its own where it has two nodes; the FD stimuli those with
    // the shortest and the longest bit of either phase and those whose data
    // phase starts earliest and latest after BRS (its sample point and the
    // data phase 2 after it), whose first data bits are the farthest off a
    // receiver's until an edge resynchronises it.
    std::vector<double> bitNs, dataBitNs, switchNs;
    for (std::size_t t : first) {
        const ProofNode& node = inputs.nodes[t];
        bitNs.push_back(node.timing.bitQuanta() * quantumNs(node, 0));
        dataBitNs.push_back(node.fd ? node.fd->data.bitQuanta() * dataQuantumNs(node, 0, 1) : 0);
        switchNs.push_back(node.fd ? node.timing.samplePointQuanta() * quantumNs(node, 0)
                                         + node.fd->data.phase2 * dataQuantumNs(node, 0, 1)
                                   : 0);
    }
    const auto extremes = [&](std::size_t r, const std::vector<double>& bits, std::vector<std::size_t>& partners) {
        std::optional<std::size_t> shortest, longest;
        for (std::size_t t = 0; t < first.size(); ++t)
            if (t != r) {
                if (!shortest || bits[t] < bits[*shortest])
                    shortest = t;
                if (!longest || bits[t] > bits[*longest])
                    longest = t;
            }
        for (const std::optional<std::size_t>& t : {shortest, longest})
            if (t && std::find(partners.begin(), partners.end(), *t) == partners.end())
                partners.push_back(*t);
    };
    for (std::size_t r = 0; r < first.size(); ++r) {
        std::vector<std::size_t> partners;
        extremes(r, bitNs, partners);
        std::vector<std::size_t> fdPartners = partners;
        extremes(r, dataBitNs, fdPartners);
        extremes(r, switchNs, fdPartners);
        if (members[r] > 1) {
            partners.push_back(r);
            fdPartners.push_back(r);
        }
        // Two nodes of one setting: another of them receives.
        const auto receiverFor = [&](std::size_t t) {
            std::size_t receiver = first[r];
            if (t == r)
                while (settingOf[++receiver] != r) {
                }
            return receiver;
        };
        for (std::size_t t : partners)
            for (ProofStimulus s : {ProofStimulus::Stuffing, ProofStimulus::ErrorFlag, ProofStimulus::Frame})
                jobs.push_back({s, first[t], receiverFor(t)});
        for (std::size_t t : fdPartners) {
            const std::size_t receiver = receiverFor(t);
            if (!inputs.nodes[first[t]].fd || !inputs.nodes[receiver].fd)
                continue;
            for (ProofStimulus s : {ProofStimulus::DataStuffing, ProofStimulus::DataErrorFlag, ProofStimulus::RateSwitch}) {
                jobs.push_back({s, first[t], receiver});
                dataJobs.push_back(jobs.back());
            }
            if (inputs.frame.brs)
                dataJobs.push_back({ProofStimulus::Frame, first[t], receiver});
        }
    }
    sweepJobs = jobs;
    // Each node's acknowledgement by the node at the far end; where the
    // sweeps only ask whether every bit is read, the node of each setting
    // farthest from that end reads it hardest.
    std::vector<std::optional<std::size_t>> farthest(2 * first.size());
    for (std::size_t t = 0; t < count; ++t) {
        const bool firstHalf = t < count / 2;
        jobs.push_back({ProofStimulus::Acknowledge, t, firstHalf ? count - 1 : 0});
        std::optional<std::size_t>& kept = farthest[2 * settingOf[t] + (firstHalf ? 0 : 1)];
        if (!kept || !firstHalf)
            kept = t;
    }
    for (const std::optional<std::size_t>& t : farthest)
        if (t)
            sweepJobs.push_back({ProofStimulus::Acknowledge, *t, *t < count / 2 ? count - 1 : 0});
    for (const Job& job : {Job{ProofStimulus::Arbitration, 0, count - 1}, Job{ProofStimulus::Arbitration, count - 1, 0}}) {
        jobs.push_back(job);
        sweepJobs.push_back(job);
    }
    planSteps();
}

// The proof's steps in their order: each job's margins at the accuracy;
// the clock sweep, a job a step; the length sweep at exact clocks and at
// the accuracy; the verdict.
void Prover::planSteps()
{
    for (const Job& job : jobs)
        steps.push_back([this, &job] { runJob(job, inputs.accuracyPercent / 100, inputs.busLengthM, true); });
    for (const Job& job : sweepJobs)
        steps.push_back([this, &job] { narrowClockLimit(job); });
    steps.push_back([this] { proof.clockErrorLimitPercent = 100 * clockLimit; });
    planLengthSweep(0, proof.lengthLimitM);
    planLengthSweep(inputs.accuracyPercent / 100, proof.lengthLimitAtAccuracyM);
    if (!dataJobs.empty())
        planDataSweeps();
    steps.push_back([this] {
        proof.ok = std::all_of(proof.nodes.begin(), proof.nodes.end(), [](const NodeProof& n) { return n.ok; });
        if (partnerAdded) {
            proof.nodes.resize(1);
            proof.ok = proof.nodes.front().ok;
        }
    });
}

// The job tried at the clock sweep's bound so far, and where it fails,
// the bound bisected down.
void Prover::narrowClockLimit(const Job& job)
{
    if (runJob(job, clockLimit, inputs.busLengthM, false))
        return;
    double low = 0, top = clockLimit;
    if (!runJob(job, 0, inputs.busLengthM, false)) {
        top = 0;
    } else {
        for (int k = 0; k < kSweepSteps; ++k) {
            const double middle = (low + top) / 2;
            (runJob(job, middle, inputs.busLengthM, false) ? low : top) = middle;
        }
        top = low;
    }
    clockLimit = top;
}

// The longest bus every stimulus holds on at that clock error, into
// limit. Only arbitration and the acknowledgement depend on it: the others
// are run once, a job a step; where they hold, the longest bus the others
// hold on is bisected, a probe a step. Once a step finds the bus held on by
// none, limit is 0 and the sweep's later steps are done.
void Prover::planLengthSweep(double error, double& limit)
{
    steps.push_back([this] { lengthHeld = true; });
    for (const Job& job : sweepJobs)
        if (!distantJob(job.stimulus))
            steps.push_back([this, &job, error, &limit] {
                if (lengthHeld && !runJob(job, error, 0, false)) {
                    limit = 0;
                    lengthHeld = false;
                }
            });
    const auto distantHold = [this, error](double lengthM) {
        for (const Job& job : sweepJobs)
            if (distantJob(job.stimulus) && !runJob(job, error, lengthM, false))
                return false;
        return true;
    };
    steps.push_back([this, distantHold, &limit] {
        if (!lengthHeld)
            return;
        if (!distantHold(0)) {
            limit = 0;
            lengthHeld = false;
            return;
        }
        // A round trip of a whole bit is beyond any sample point.
        double bitNs = 0;
        for (const ProofNode& node : inputs.nodes)
            bitNs = std::max(bitNs, node.timing.bitQuanta() * quantumNs(node, 0));
        lengthLow = 0;
        lengthTop = bitNs / (2 * kCableDelayNsPerMetre);
    });
    for (int probe = 0; probe < kLengthSteps; ++probe)
        steps.push_back([this, distantHold] {
            if (!lengthHeld)
                return;
            const double middle = (lengthLow + lengthTop) / 2;
            (distantHold(middle) ? lengthLow : lengthTop) = middle;
        });
    steps.push_back([this, &limit] {
        if (lengthHeld)
            limit = lengthLow;
    });
}

// A probe of a data sweep, a job a step: where the sweep is not done and
// at() gives a data scale and asymmetry, whether every data job holds
// there, into settle.
void Prover::planDataProbe(const std::function<std::optional<std::pair<double, CanAsymmetry>>()>& at,
                           const std::function<void(bool)>& settle)
{
    steps.push_back([this, at] {
        probing = false;
        if (sweepDone)
            return;
        if (const std::optional<std::pair<double, CanAsymmetry>> where = at()) {
            probeAt = *where;
            probing = true;
        }
        probeHeld = probing;
    });
    for (const Job& job : dataJobs)
        steps.push_back([this, &job] {
            if (probeHeld)
                probeHeld = runJob(job, inputs.accuracyPercent / 100, inputs.busLengthM, false, probeAt.first,
                                   probeAt.second);
        });
    steps.push_back([this, settle] {
        if (probing)
            settle(probeHeld);
    });
}

// The data sweeps: the data quantum's scale bisected between kScaleRange
// either side of the plan's, on the side where the plan's holds or fails,
// to the smallest every data stimulus holds at; the receivers' asymmetry
// bisected between none and a data bit.
void Prover::planDataSweeps()
{
    const ProofNode& first = inputs.nodes.front();
    const double bitNs = first.fd->data.bitQuanta() * canQuantumNs(first.fd->data, first.clockHz);
    steps.push_back([this] { sweepDone = false; });
    planDataProbe([this] { return std::optional(std::pair{1.0, inputs.asymmetry}); },
                  [this](bool held) {
                      sweepLow = held ? 1 / kScaleRange : 1;
                      sweepTop = held ? 1 : kScaleRange;
                      scaleHeld = held;
                  });
    // Where the plan's own rate fails: whether the slowest does at all.
    planDataProbe(
        [this] { return scaleHeld ? std::nullopt : std::optional(std::pair{kScaleRange, inputs.asymmetry}); },
        [this](bool held) { sweepDone = !held; });
    for (int probe = 0; probe < kDataSteps; ++probe)
        planDataProbe([this] { return std::optional(std::pair{(sweepLow + sweepTop) / 2, inputs.asymmetry}); },
                      [this](bool held) { (held ? sweepTop : sweepLow) = (sweepLow + sweepTop) / 2; });
    steps.push_back([this, bitNs] { proof.dataRateLimitKbit = sweepDone ? 0 : 1e6 / (bitNs * sweepTop); });
    // The transmitter's figure scaled with the receivers'.
    const double ratio = inputs.asymmetry.receiverNs > 0
                             ? inputs.asymmetry.transmitterNs / inputs.asymmetry.receiverNs
                             : canAsymmetry(1e6 / bitNs).transmitterNs / canAsymmetry(1e6 / bitNs).receiverNs;
    const auto asymmetryOf = [ratio](double receiverNs) { return CanAsymmetry{receiverNs, receiverNs * ratio}; };
    steps.push_back([this, bitNs] {
        sweepDone = false;
        sweepLow = 0;
        sweepTop = bitNs;
    });
    planDataProbe([asymmetryOf] { return std::optional(std::pair{1.0, asymmetryOf(0)}); },
                  [this](bool held) { sweepDone = !held; });
    for (int probe = 0; probe < kDataSteps; ++probe)
        planDataProbe([this, asymmetryOf] { return std::optional(std::pair{1.0, asymmetryOf((sweepLow + sweepTop) / 2)}); },
                      [this](bool held) { (held ? sweepLow : sweepTop) = (sweepLow + sweepTop) / 2; });
    steps.push_back([this] { proof.asymmetryLimitNs = sweepDone ? 0 : sweepLow; });
}

double Prover::positionOf(std::size_t node, double lengthM) const
{
    return inputs.nodes.size() < 2 ? 0 : lengthM * double(node) / double(inputs.nodes.size() - 1);
}

bool Prover::runJob(const Job& job, double error, double lengthM, bool record)
{
    return runJob(job, error, lengthM, record, 1, inputs.asymmetry);
}

// Each job at the clock errors: the first node at +error, the second at
// -error, and the other way round.
bool Prover::runJob(const Job& job, double error, double lengthM, bool record, double dataScale,
                    const CanAsymmetry& asymmetry)
{
    bool ok = true;
    // Two settings' error flags may meet from the ends of the bus.
    const double distance = job.stimulus == ProofStimulus::ErrorFlag
                                ? lengthM
                                : std::fabs(positionOf(job.first, lengthM) - positionOf(job.second, lengthM));
    const double signs[] = {1, -1};
    for (double sign : signs) {
        PairRun run = runWithFrames(job.stimulus, inputs.nodes[job.first], sign * error, inputs.nodes[job.second],
                                    -sign * error, distance, inputs.nodeDelayNs, *frames, asymmetry, dataScale);
        run.transmitter.from = job.second;
        run.receiver.from = job.first;
        ok = ok && run.transmitter.ok && run.receiver.ok;
        if (record) {
            merge(proof.nodes[job.first], run.transmitter);
            // Every node of the receiver's setting reads as it does, where
            // it reads as a receiver.
            if (!distantJob(job.stimulus) || job.stimulus == ProofStimulus::ErrorFlag)
                for (std::size_t n = 0; n < proof.nodes.size(); ++n)
                    if (settingOf[n] == settingOf[job.second])
                        merge(proof.nodes[n], run.receiver);
        }
        if (error == 0)
            break;
    }
    return ok;
}

Prover::~Prover() = default;

bool Prover::step()
{
    for (std::size_t i = 0; i < kStepsAtOnce && next < steps.size(); ++i)
        steps[next++]();
    return next < steps.size();
}

double Prover::progress() const
{
    return steps.empty() ? 1 : double(next) / double(steps.size());
}

ProofInputs proofInputsOf(const NetworkPlan& plan, const ProofFrame& frame)
{
    ProofInputs inputs;
    for (const PlannedNode& node : plan.nodes)
        inputs.nodes.push_back(proofNodeOf(node));
    inputs.busLengthM = plan.bus.lengthM.value_or(plan.maxBusLength);
    inputs.nodeDelayNs = plan.bus.nodeDelayNs;
    inputs.accuracyPercent = plan.bus.clockAccuracyPercent.value_or(0);
    inputs.frame = frame;
    return inputs;
}

ProofInputs proofInputsOf(const FdNetworkPlan& plan, const std::optional<ProofFrame>& frame)
{
    ProofInputs inputs = proofInputsOf(plan.arbitration, frame.value_or(defaultFdProofFrame()));
    for (std::size_t n = 0; n < inputs.nodes.size() && n < plan.nodes.size(); ++n)
        inputs.nodes[n] = proofNodeOf(plan.arbitration.nodes[n], plan.nodes[n]);
    inputs.asymmetry = plan.asymmetry;
    return inputs;
}

PlanProof proveFdPlan(const FdNetworkPlan& plan, const std::optional<ProofFrame>& frame)
{
    return prove(proofInputsOf(plan, frame));
}

PlanProof prove(const ProofInputs& inputs)
{
    Prover prover(inputs);
    while (prover.step()) {
    }
    return prover.result();
}

PlanProof provePlan(const NetworkPlan& plan, const ProofFrame& frame)
{
    return prove(proofInputsOf(plan, frame));
}
