#include "calc/can/fd.h"

#include "calc/can/choice.h"
#include "calc/can/exact_timing.h"
#include "calc/core/rate_match.h"
#include "calc/core/result_order.h"

#include <algorithm>
#include <cmath>
#include <gmpxx.h>

namespace {

// The usable rows of smallest |error| whose sample point is nearest the
// target, the lower of two equally near.
std::vector<std::size_t> nearestRows(const std::vector<CanRow>& rows, double target)
{
    const std::vector<std::size_t> smallest = smallestErrorRows(rows, true);
    const auto distance = [&](std::size_t i) { return std::fabs(rows[i].samplePoint - target); };
    double nearest = HUGE_VAL, lowest = HUGE_VAL;
    for (std::size_t i : smallest)
        nearest = std::min(nearest, distance(i));
    for (std::size_t i : smallest)
        if (distance(i) <= nearest + kEqualPercent)
            lowest = std::min(lowest, rows[i].samplePoint);
    std::vector<std::size_t> found;
    for (std::size_t i : smallest)
        if (distance(i) <= nearest + kEqualPercent && rows[i].samplePoint <= lowest + kEqualPercent)
            found.push_back(i);
    return found;
}

mpq_class exactErrorOf(const CanRow& row, double fcpu, double rate)
{
    return exactCanErrorPercent(fcpu, row.timing.bitPeriods(), rate);
}

} // namespace

CanTdc canDataTdc(const CanFamily& family, const CanTiming& data)
{
    if (!family.fd || familyDivider(family, data) > 2)
        return {};
    const long offset = long(data.samplePointQuanta()) * data.quantumPeriods;
    return {true, int(std::min<long>(offset, family.fd->tdc.offsetMax))};
}

long canLoopDelayPeriods(double fcpu, double nodeDelayNs)
{
    const mpq_class periods = mpq_class(nodeDelayNs) * mpq_class(fcpu) / 1000000000;
    mpz_class whole;
    mpz_cdiv_q(whole.get_mpz_t(), periods.get_num_mpz_t(), periods.get_den_mpz_t());
    return whole.fits_slong_p() ? whole.get_si() : 0x7FFFFFFFL;
}

DataDelayFault canDataDelayFault(const CanFamily& family, const CanTiming& data, const CanTdc& tdc, double fcpu,
                                 double nodeDelayNs)
{
    if (!std::isfinite(nodeDelayNs) || !std::isfinite(fcpu))
        return tdc.on ? DataDelayFault::MeasuredBeyondField : DataDelayFault::SamplesBeforeLoopDelay;
    if (!tdc.on) {
        // The delay in clock periods against the sample point's, exactly.
        const mpq_class delay = mpq_class(nodeDelayNs) * mpq_class(fcpu) / 1000000000;
        return delay >= long(data.samplePointQuanta()) * data.quantumPeriods ? DataDelayFault::SamplesBeforeLoopDelay
                                                                             : DataDelayFault::None;
    }
    const FamilyTdc& compensation = family.fd->tdc;
    const long loop = canLoopDelayPeriods(fcpu, nodeDelayNs);
    const long measured = compensation.measuredWithOffset ? loop + tdc.offset : loop;
    if (measured > compensation.measuredMax)
        return DataDelayFault::MeasuredBeyondField;
    if (tdc.offset <= 0)
        return DataDelayFault::SecondaryNotPastDelay;
    return DataDelayFault::None;
}

CanAsymmetry canAsymmetry(double dataRateKbit, std::optional<double> receiverNs)
{
    // The two rates' bits and figures: 500 ns at 2 Mbit/s, 200 ns at 5.
    constexpr double kSlowBitNs = 500, kFastBitNs = 200;
    constexpr CanAsymmetry kSlow{130, 100}, kFast{90, 80};
    const double bitNs = std::clamp(1e6 / dataRateKbit, kFastBitNs, kSlowBitNs);
    const double share = (bitNs - kFastBitNs) / (kSlowBitNs - kFastBitNs);
    const CanAsymmetry iso{kFast.receiverNs + share * (kSlow.receiverNs - kFast.receiverNs),
                           kFast.transmitterNs + share * (kSlow.transmitterNs - kFast.transmitterNs)};
    if (!receiverNs)
        return iso;
    return {*receiverNs, *receiverNs * iso.transmitterNs / iso.receiverNs};
}

AsymmetryFault canDataAsymmetryFault(const CanTiming& data, const CanTdc& tdc, double fcpu, double nodeDelayNs,
                                     const CanAsymmetry& asymmetry, double accuracyPercent)
{
    for (double figure : {fcpu, nodeDelayNs, asymmetry.receiverNs, asymmetry.transmitterNs, accuracyPercent})
        if (!std::isfinite(figure))
            return AsymmetryFault::ReceiverSamplesTooEarly;
    // Exactly, in ns.
    const mpq_class period = mpq_class(1000000000) / mpq_class(fcpu);
    const mpq_class samplePoint = long(data.samplePointQuanta()) * data.quantumPeriods * period;
    const mpq_class drift = 2 * (mpq_class(accuracyPercent) / 100) * 10 * data.bitPeriods() * period;
    if (!(samplePoint > mpq_class(asymmetry.receiverNs) + drift))
        return AsymmetryFault::ReceiverSamplesTooEarly;
    if (tdc.on && !(tdc.offset * period > mpq_class(asymmetry.transmitterNs)))
        return AsymmetryFault::OffsetWithinAsymmetry;
    if (!tdc.on && !(samplePoint > mpq_class(nodeDelayNs) + mpq_class(asymmetry.transmitterNs)))
        return AsymmetryFault::TransmitterSamplesTooEarly;
    return AsymmetryFault::None;
}

double fdDataSamplePoint(const CanFdInputs& fd)
{
    return fd.dataSamplePoint ? fd.dataSamplePoint->target() : kCanFdSamplePoint;
}

double fdArbitrationSamplePoint(const BusInputs& bus)
{
    return bus.samplePoint ? bus.samplePoint->target() : kCanFdSamplePoint;
}

CanFdTiming canFdTimingOf(const CanRow& arbitration, const CanRow& data)
{
    return {arbitration.timing, data.timing, data.tdc};
}

int canFdErrorAgainstTolerance(const CanRow& arbitration, const CanRow& data, double fcpu, double can,
                               double dataRate, double accuracyPercent)
{
    const std::array<mpq_class, 5> conditions = exactCanFdConditionsPercent(arbitration.timing, data.timing);
    const mpq_class tolerance = *std::min_element(conditions.begin(), conditions.end());
    const mpq_class error = std::max(exactErrorOf(arbitration, fcpu, can), exactErrorOf(data, fcpu, dataRate));
    return cmp(error + mpq_class(accuracyPercent), tolerance);
}

CanFdTable canFdTable(const CanFamily& family, double fcpu, double can, const BusInputs& bus,
                      const CanFdInputs& fd)
{
    CanFdTable table{searchCanPhase(family, CanPhase::Arbitration, fcpu, can),
                     searchCanPhase(family, CanPhase::Data, fcpu, fd.dataRate)};
    for (CanRow& row : table.arbitration) {
        row.maxBusLength = canMaxBusLength(row.timing, fcpu, bus.nodeDelayNs);
        row.shownMaxBusLength = shownCanReach(row.timing, fcpu, bus.nodeDelayNs);
        row.suitsBus = row.encodable && canReachesAndSamplesInWindow(row, fcpu, bus);
    }
    for (CanRow& row : table.data) {
        row.tdc = canDataTdc(family, row.timing);
        row.suitsBus = row.encodable
                       && canDataDelayFault(family, row.timing, row.tdc, fcpu, bus.nodeDelayNs) == DataDelayFault::None
                       && (!fd.dataSamplePoint || canInSamplePointWindow(row, *fd.dataSamplePoint));
    }
    orderByError(table.arbitration);
    orderByError(table.data);
    const CanFdChoice choice = chooseCanFd(table.arbitration, table.data, fcpu, can, bus, fd);
    table.arbitrationChosen = choice.arbitration;
    table.dataChosen = choice.data;
    return table;
}

CanFdChoice chooseCanFd(const std::vector<CanRow>& arbitration, const std::vector<CanRow>& data, double fcpu,
                        double can, const BusInputs& bus, const CanFdInputs& fd)
{
    // What the rules after the sample point compare, best first.
    struct Merit {
        bool sameQuantum;
        int dataDivider;
        bool tdc;
        mpq_class tolerance;
        long propagation, dataPropagation;
        int quanta, dataQuanta;
    };
    const auto meritOf = [](const CanRow& a, const CanRow& d) {
        const std::array<mpq_class, 5> conditions = exactCanFdConditionsPercent(a.timing, d.timing);
        const bool same = a.timing.quantumPeriods == d.timing.quantumPeriods;
        return Merit{same,
                     same ? 0 : d.timing.quantumPeriods,
                     d.tdc.on,
                     *std::min_element(conditions.begin(), conditions.end()),
                     long(a.timing.prop) * a.timing.quantumPeriods,
                     long(d.timing.prop) * d.timing.quantumPeriods,
                     a.timing.bitQuanta(),
                     d.timing.bitQuanta()};
    };
    const auto better = [](const Merit& x, const Merit& y) {
        if (x.sameQuantum != y.sameQuantum)
            return x.sameQuantum;
        if (x.dataDivider != y.dataDivider)
            return x.dataDivider < y.dataDivider;
        if (x.tdc != y.tdc)
            return x.tdc;
        if (x.tolerance != y.tolerance)
            return x.tolerance > y.tolerance;
        if (x.propagation != y.propagation)
            return x.propagation > y.propagation;
        if (x.dataPropagation != y.dataPropagation)
            return x.dataPropagation > y.dataPropagation;
        if (x.quanta != y.quanta)
            return x.quanta > y.quanta;
        return x.dataQuanta > y.dataQuanta;
    };
    CanFdChoice choice;
    std::optional<Merit> best;
    for (std::size_t a : nearestRows(arbitration, fdArbitrationSamplePoint(bus)))
        for (std::size_t d : nearestRows(data, fdDataSamplePoint(fd))) {
            if (bus.asksTolerance()
                && canFdErrorAgainstTolerance(arbitration[a], data[d], fcpu, can, fd.dataRate,
                                              bus.clockAccuracyPercent.value_or(0))
                       > 0)
                continue;
            Merit merit = meritOf(arbitration[a], data[d]);
            if (!best || better(merit, *best)) {
                best = std::move(merit);
                choice = {std::ptrdiff_t(a), std::ptrdiff_t(d)};
            }
        }
    return choice;
}
