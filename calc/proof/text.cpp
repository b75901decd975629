#include "calc/proof/text.h"

#include "calc/core/figure_rounding.h"
#include "calc/core/translated_later.h"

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
    }
    return "";
}

std::string nodeProofText(const NodeProof& proof)
{
    const std::string text = formatMessage("Reserve %s ns (%s tq), %s Bit %d",
                                           fixedDecimalsFor(TextFor::Message, proof.marginNs, kTimeDecimals).c_str(),
                                           fixedDecimalsFor(TextFor::Message, proof.marginTq, kQuantaDecimals).c_str(),
                                           proofStimulusText(proof.stimulus).c_str(), proof.bit);
    return proof.ok ? text : text + translated(", liest falsch");
}

std::vector<std::string> proofSweepLines(const PlanProof& proof, const NetworkPlan& plan)
{
    const double accuracyPercent = plan.bus.clockAccuracyPercent.value_or(0);
    std::vector<std::string> lines = {
        formatMessage("hält bis ±%s %% Taktfehler; die Formeln garantieren ±%s %%",
                      fixedDecimalsFor(TextFor::Message, roundedFigure(proof.clockErrorLimitPercent, kToleranceDecimals, Rounding::Down), kToleranceDecimals).c_str(),
                      fixedDecimalsFor(TextFor::Message, roundedFigure(plan.tolerancePercent, kToleranceDecimals, Rounding::Down), kToleranceDecimals).c_str()),
        formatMessage("hält bis %s m; die Regel gibt %s m",
                      fixedDecimalsFor(TextFor::Message, roundedFigure(proof.lengthLimitM, kReachDecimals, Rounding::Down), kReachDecimals).c_str(),
                      fixedDecimalsFor(TextFor::Message, roundedFigure(plan.maxBusLength, kReachDecimals, Rounding::Down), kReachDecimals).c_str())};
    if (accuracyPercent > 0)
        lines.push_back(formatMessage("bei ±%s %% Taktfehler bis %s m", shortDecimal(accuracyPercent).c_str(),
                                      fixedDecimalsFor(TextFor::Message,
                                                       roundedFigure(proof.lengthLimitAtAccuracyM, kReachDecimals, Rounding::Down), kReachDecimals)
                                          .c_str()));
    return lines;
}

std::string proofFailureText(const PlanProof& proof, const std::vector<std::string>& names, double accuracyPercent)
{
    for (std::size_t n = 0; n < proof.nodes.size() && n < names.size(); ++n)
        if (!proof.nodes[n].ok)
            return formatMessage("Knoten %s liest bei ±%s %% Taktfehler Bit %d von %s falsch", names[n].c_str(),
                                 shortDecimal(accuracyPercent).c_str(), proof.nodes[n].bit,
                                 proofStimulusText(proof.nodes[n].stimulus).c_str());
    return "";
}
