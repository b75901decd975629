#pragma once

#include "calc/core/text_format.h"
#include "calc/proof/model.h"

#include <string>
#include <vector>

// What the window and varnolt-calc say of a plan's proof.

// The stimulus as the window and text name it ("Stopfbits"), and its key
// in csv and json ("stuffing").
std::string proofStimulusText(ProofStimulus stimulus);
const char* proofStimulusKey(ProofStimulus stimulus);

// "Reserve 250.0 ns (2.00 tq), Stopfbits Bit 10" for a node's proof; with
// "liest falsch" where a bit was read wrong; "verliert den Takt ab Bit 37
// von Rahmen" where it sampled a bit nearer another (NodeProof::outOfStepBit).
std::string nodeProofText(const NodeProof& proof);

// The sweeps' lines beside what the formulas give the plan: "hält bis
// ±0.34 % Taktfehler; die Formeln geben ±0.31 %" (the plan's rule: the
// network tolerance less the largest rate error; "die Formeln geben
// keinen: a läuft -0.54 % neben der Rate" where a rate error alone is
// beyond it) and "Reserve über die Regel: bis 140.0 m; die Regel gibt 45.0
// m" (the length the simulation holds to, beside the plan's reach, which
// stays the rule), with the length at the plan's accuracy where one was
// given ("bei ±0.2 % Taktfehler bis 120.0 m").
std::vector<std::string> proofSweepLines(const PlanProof& proof, const NetworkPlan& plan);

// Why a plan fails its proof, the reading node, the bit and the stimulus
// first and then the cause: "Knoten a liest bei ±0.5 % Taktfehler Bit 14
// von Fehlerflag falsch: gw läuft +1.00 % neben der Rate" (of the reader
// and the node it read, the one farther off the rate), else ": gelesen
// von gw" (the clock error and the bus between them); a node out of step
// (NodeProof::outOfStepBit) "verliert bei ±0 % Taktfehler den Takt ab Bit
// 37 von Rahmen"; "" where every bit is read right.
std::string proofFailureText(const PlanProof& proof, const NetworkPlan& plan);
