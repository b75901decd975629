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
// von Rahmen" where it sampled a bit nearer another (NodeProof::outOfStepBit);
// an FD node's adds its smallest margins in the phases the one before is
// not in: "; Arb. 120.0, SSP 99.8 ns".
std::string nodeProofText(const NodeProof& proof);

// Why a typed frame is not one the proof sends, after "Rahmen: " or the
// option: not a frame, an FD frame of a length FD does not have, or an FD
// frame where the network has no data rate; "" where it is one.
std::string proofFrameErrorText(const ProofFrameRead& read, bool fdNetwork);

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

// Where a margin was measured, in csv and json ("data") and as the window
// and text name it ("Datenphase").
const char* proofPointKey(ProofPoint point);
std::string proofPointText(ProofPoint point);

// An FD plan as the texts above read it: the arbitration plan with every
// node's FD registers and the five-condition tolerance, each node off the
// rate by the larger error of its two phases. A margin is named with its
// phase (" in der Datenphase", " am zweiten Abtastpunkt").
NetworkPlan fdProofView(const FdNetworkPlan& plan);

// An FD plan's sweep lines: those of its view, then "Datenrate hält bis
// 2650 kbit/s (geplant 2000), Bitasymmetrie bis 160.0 ns (angenommen
// 130.0)".
std::vector<std::string> proofSweepLines(const PlanProof& proof, const FdNetworkPlan& plan);
