#include "calc/can/timing.h"

#include "calc/can/exact_timing.h"

#include <algorithm>
#include <cmath>

bool CanTiming::operator==(const CanTiming& other) const
{
    return quantumPeriods == other.quantumPeriods && prop == other.prop && phase1 == other.phase1 &&
           phase2 == other.phase2 && sjw == other.sjw && threeSamples == other.threeSamples;
}

mpq_class exactCanRateKbit(double fcpu, long bitPeriods)
{
    return mpq_class(fcpu) / (1000L * bitPeriods);
}

bool exactlyWithinOneQuantum(double fcpu, long periods, double can, int quanta)
{
    const mpq_class exact = mpq_class(fcpu) / (mpq_class(can) * (1000L * periods));
    return abs(exact - quanta) < 1;
}

double canRateKbit(const CanTiming& timing, double fcpu)
{
    return canRateKbit(fcpu, timing.bitPeriods());
}

double canQuantumNs(const CanTiming& timing, double fcpu)
{
    return timing.quantumPeriods * 1e9 / fcpu;
}

double canPropagationNs(const CanTiming& timing, double fcpu)
{
    return timing.prop * timing.quantumPeriods * 1e9 / fcpu;
}

mpq_class exactCanErrorPercent(double fcpu, long bitPeriods, double can)
{
    return abs(100 - 100 * (exactCanRateKbit(fcpu, bitPeriods) / mpq_class(can)));
}

mpq_class exactCanPropagationNs(const CanTiming& timing, double fcpu)
{
    return mpq_class(1000000000L * timing.prop * timing.quantumPeriods) / mpq_class(fcpu);
}

double canSamplePoint(const CanTiming& timing)
{
    return 100.0 * timing.samplePointQuanta() / timing.bitQuanta();
}

mpq_class exactCanSamplePoint(const CanTiming& timing)
{
    return mpq_class(100L * timing.samplePointQuanta(), timing.bitQuanta());
}

double canOscillatorTolerance(const CanTiming& timing)
{
    const double n = timing.bitQuanta();
    const double jump = timing.sjw / (20 * n);
    const double phases = std::min(timing.phase1, timing.phase2) / (2 * (13 * n - timing.phase2));
    return std::min(jump, phases);
}

double canTolerancePercent(const CanTiming& timing)
{
    return 100 * canOscillatorTolerance(timing);
}

mpq_class exactCanTolerancePercent(const CanTiming& timing)
{
    const long n = timing.bitQuanta();
    const mpq_class jump(timing.sjw, 20 * n);
    const mpq_class phases(std::min(timing.phase1, timing.phase2), 2 * (13 * n - timing.phase2));
    return 100 * std::min(jump, phases);
}

std::array<mpq_class, 5> exactCanFdConditionsPercent(const CanTiming& nominal, const CanTiming& data)
{
    // In clock periods, which both phases count: every term an integer.
    const long qN = nominal.quantumPeriods, qD = data.quantumPeriods;
    const long bitN = nominal.bitQuanta() * qN, bitD = data.bitQuanta() * qD;
    const long ps2N = nominal.phase2 * qN, ps2D = data.phase2 * qD;
    const long phasesN = std::min(nominal.phase1, nominal.phase2) * qN;
    const auto percent = [](long numerator, long denominator) {
        mpq_class ratio(100 * numerator, denominator);
        ratio.canonicalize();
        return ratio;
    };
    return {percent(nominal.sjw * qN, 2 * 10 * bitN), percent(phasesN, 2 * (13 * bitN - ps2N)),
            percent(data.sjw * qD, 2 * 10 * bitD), percent(phasesN, 2 * ((6 * bitD - ps2D) + 7 * bitN)),
            percent(data.sjw * qD - std::max(0L, qN - qD), 2 * ((2 * bitN - ps2N) + ps2D + 4 * bitD))};
}

CanFdTolerance canFdTolerance(const CanTiming& nominal, const CanTiming& data)
{
    const std::array<mpq_class, 5> conditions = exactCanFdConditionsPercent(nominal, data);
    std::size_t binding = 0;
    for (std::size_t c = 1; c < conditions.size(); ++c)
        if (conditions[c] < conditions[binding])
            binding = c;
    return {conditions[binding].get_d(), int(binding) + 1};
}
