#include "calc/proof/text.h"

#include "calc/core/figure_rounding.h"
#include "calc/core/rate_match.h"
#include "calc/core/translated_later.h"
#include "calc/network/text.h"

#include <cmath>

std::string proofStimulusText(ProofStimulus stimulus)
{
    switch (stimulus) {
    case ProofStimulus::Stuffing:
        return translated("Stopfbits");
    case ProofStimulus::ErrorFlag:
        return translated("Fehlerflag");
    case ProofStimulus::Arbitration:
        return translated("Arbitrierung");
    case ProofStimulus::Acknowledge:
        return translated("Bestätigung");
    case ProofStimulus::Frame:
        return translated("Rahmen");
    case ProofStimulus::DataStuffing:
        return translated("Daten-Stopfbits");
    case ProofStimulus::DataErrorFlag:
        return translated("Daten-Fehlerflag");
    case ProofStimulus::RateSwitch:
        return translated("Ratenwechsel");
    }
    return "";
}

const char* proofStimulusKey(ProofStimulus stimulus)
{
    switch (stimulus) {
    case ProofStimulus::Stuffing:
        return "stuffing";
    case ProofStimulus::ErrorFlag:
        return "error_flag";
    case ProofStimulus::Arbitration:
        return "arbitration";
    case ProofStimulus::Acknowledge:
        return "acknowledge";
    case ProofStimulus::Frame:
        return "frame";
    case ProofStimulus::DataStuffing:
        return "data_stuffing";
    case ProofStimulus::DataErrorFlag:
        return "data_error_flag";
    case ProofStimulus::RateSwitch:
        return "rate_switch";
    }
    return "";
}

namespace {

// Where a margin was measured, after the stimulus and bit: nothing in the
// arbitration phase.
std::string pointText(ProofPoint point)
{
    switch (point) {
    case ProofPoint::Arbitration:
        return "";
    case ProofPoint::Data:
        return translated(" in der Datenphase");
    case ProofPoint::Secondary:
        return translated(" am zweiten Abtastpunkt");
    }
    return "";
}

} // namespace

NetworkPlan fdProofView(const FdNetworkPlan& plan)
{
    NetworkPlan view = fdArbitrationView(plan);
    for (std::size_t n = 0; n < view.nodes.size() && n < plan.nodes.size(); ++n)
        if (std::fabs(plan.nodes[n].data.error) > std::fabs(view.nodes[n].row.error))
            view.nodes[n].row.error = plan.nodes[n].data.error;
    return view;
}

const char* proofPointKey(ProofPoint point)
{
    switch (point) {
    case ProofPoint::Arbitration:
        return "arbitration";
    case ProofPoint::Data:
        return "data";
    case ProofPoint::Secondary:
        return "secondary";
    }
    return "";
}

std::string proofPointText(ProofPoint point)
{
    switch (point) {
    case ProofPoint::Arbitration:
        return translated("Arbitrationsphase");
    case ProofPoint::Data:
        return translated("Datenphase");
    case ProofPoint::Secondary:
        return translated("zweiter Abtastpunkt");
    }
    return "";
}

std::string nodeProofText(const NodeProof& proof)
{
    if (proof.outOfStepBit >= 0)
        return formatMessage("verliert den Takt ab Bit %d von %s", proof.outOfStepBit,
                             proofStimulusText(proof.outOfStepStimulus).c_str());
    const std::string text = formatMessage("Reserve %s ns (%s tq), %s Bit %d",
                                           fixedDecimalsFor(TextFor::Message, proof.marginNs, kTimeDecimals).c_str(),
                                           fixedDecimalsFor(TextFor::Message, proof.marginTq, kQuantaDecimals).c_str(),
                                           proofStimulusText(proof.stimulus).c_str(), proof.bit)
                             + pointText(proof.point);
    // An FD node: its smallest margins where the one above is not, in each
    // phase and at its secondary sample point.
    std::string phases;
    if (std::isfinite(proof.dataMarginNs)) {
        const struct {
            ProofPoint point;
            const char* name;
            double marginNs;
        } others[] = {{ProofPoint::Arbitration, N_("Arb."), proof.arbitrationMarginNs},
                      {ProofPoint::Data, N_("Daten"), proof.dataMarginNs},
                      {ProofPoint::Secondary, N_("SSP"), proof.secondaryMarginNs}};
        for (const auto& other : others)
            if (other.point != proof.point && std::isfinite(other.marginNs))
                phases += (phases.empty() ? "; " : ", ") + std::string(translated(other.name)) + " "
                          + fixedDecimalsFor(TextFor::Message, other.marginNs, kTimeDecimals);
        phases += " ns";
    }
    return (proof.ok ? text : text + translated(", liest falsch")) + phases;
}

std::string proofFrameErrorText(const ProofFrameRead& read, bool fdNetwork)
{
    if (read.wrongLength)
        return translated("ein FD-Rahmen hat 0 bis 8, 12, 16, 20, 24, 32, 48 oder 64 Bytes");
    if (!read.frame)
        return translated("Kennung bis 0x7FF und bis zu acht Bytes erwartet, z. B. 123#DEADBEEF oder 123##1DEADBEEF");
    if (read.frame->fd && !fdNetwork)
        return translated("ein FD-Rahmen braucht eine Datenrate");
    return "";
}

std::vector<std::string> proofSweepLines(const PlanProof& proof, const NetworkPlan& plan)
{
    const double accuracyPercent = plan.bus.clockAccuracyPercent.value_or(0);
    const std::string held = fixedDecimalsFor(
        TextFor::Message, roundedFigure(proof.clockErrorLimitPercent, kToleranceDecimals, Rounding::Down),
        kToleranceDecimals);
    const PlanClockLeft left = planClockErrorLeft(plan);
    std::string clock;
    if (left.percent)
        clock = formatMessage("hält bis ±%s %% Taktfehler; die Formeln geben ±%s %%", held.c_str(),
                              fixedDecimalsFor(TextFor::Message,
                                               roundedFigure(*left.percent, kToleranceDecimals, Rounding::Down),
                                               kToleranceDecimals)
                                  .c_str());
    else
        clock = formatMessage("hält bis ±%s %% Taktfehler; die Formeln geben keinen: %s läuft %s %% neben der Rate",
                              held.c_str(), plan.nodes[left.node].name.c_str(),
                              signedErrorText(plan.nodes[left.node].row.error).c_str());
    std::vector<std::string> lines = {
        clock,
        formatMessage("Reserve über die Regel: bis %s m; die Regel gibt %s m",
                      fixedDecimalsFor(TextFor::Message, roundedFigure(proof.lengthLimitM, kReachDecimals, Rounding::Down), kReachDecimals).c_str(),
                      fixedDecimalsFor(TextFor::Message, roundedFigure(plan.maxBusLength, kReachDecimals, Rounding::Down), kReachDecimals).c_str())};
    if (accuracyPercent > 0)
        lines.push_back(formatMessage("bei ±%s %% Taktfehler bis %s m", shortDecimal(accuracyPercent).c_str(),
                                      fixedDecimalsFor(TextFor::Message,
                                                       roundedFigure(proof.lengthLimitAtAccuracyM, kReachDecimals, Rounding::Down), kReachDecimals)
                                          .c_str()));
    return lines;
}

std::string proofFailureText(const PlanProof& proof, const NetworkPlan& plan)
{
    const double accuracyPercent = plan.bus.clockAccuracyPercent.value_or(0);
    for (std::size_t n = 0; n < proof.nodes.size() && n < plan.nodes.size(); ++n) {
        const NodeProof& node = proof.nodes[n];
        if (node.ok)
            continue;
        const std::string read =
            node.outOfStepBit >= 0
                ? formatMessage("Knoten %s verliert bei ±%s %% Taktfehler den Takt ab Bit %d von %s",
                                plan.nodes[n].name.c_str(), shortDecimal(accuracyPercent).c_str(), node.outOfStepBit,
                                proofStimulusText(node.outOfStepStimulus).c_str())
                : formatMessage("Knoten %s liest bei ±%s %% Taktfehler Bit %d von %s%s falsch",
                                plan.nodes[n].name.c_str(), shortDecimal(accuracyPercent).c_str(), node.bit,
                                proofStimulusText(node.stimulus).c_str(), pointText(node.point).c_str());
        // The cause: of the reader and the node it read, the one farther
        // off the rate; where neither is, the clock error or the bus
        // between them.
        const std::size_t from = node.from < plan.nodes.size() ? node.from : n;
        const std::size_t off =
            std::fabs(plan.nodes[from].row.error) > std::fabs(plan.nodes[n].row.error) ? from : n;
        std::string cause;
        if (std::fabs(plan.nodes[off].row.error) > kEqualPercent)
            cause = formatMessage("%s läuft %s %% neben der Rate", plan.nodes[off].name.c_str(),
                                  signedErrorText(plan.nodes[off].row.error).c_str());
        else if (from != n)
            cause = formatMessage("gelesen von %s", plan.nodes[from].name.c_str());
        return cause.empty() ? read : read + ": " + cause;
    }
    return "";
}

std::vector<std::string> proofSweepLines(const PlanProof& proof, const FdNetworkPlan& plan)
{
    std::vector<std::string> lines = proofSweepLines(proof, fdProofView(plan));
    lines.push_back(formatMessage(
        "Datenrate hält bis %s kbit/s (geplant %s), Bitasymmetrie bis %s ns (angenommen %s)",
        fixedDecimalsFor(TextFor::Message, roundedFigure(proof.dataRateLimitKbit, 0, Rounding::Down), 0).c_str(),
        shortDecimal(plan.dataRate).c_str(),
        fixedDecimalsFor(TextFor::Message, roundedFigure(proof.asymmetryLimitNs, kTimeDecimals, Rounding::Down),
                         kTimeDecimals)
            .c_str(),
        fixedDecimalsFor(TextFor::Message, plan.asymmetry.receiverNs, kTimeDecimals).c_str()));
    return lines;
}
