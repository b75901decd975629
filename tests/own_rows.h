#pragma once

// Rows of the own controller as its table and its manual state them: by
// the register values BRP, PRS, PHS1, PHS2 and SJW, each field holding its
// length minus one.

#include "calc/can/controller.h"
#include "calc/can/search.h"
#include "calc/can/timing.h"

#include <optional>

// The timing those register values program; SJW and three samples as the
// table gives them unless given.
inline CanTiming timingOfFields(int brp, int prs, int phs1, int phs2, std::optional<int> sjw = std::nullopt,
                              bool threeSamples = false)
{
    const int phase1 = fieldLength(phs1), phase2 = fieldLength(phs2);
    return {fieldLength(brp), fieldLength(prs), phase1, phase2,
            sjw ? fieldLength(*sjw) : familyRowSjw(ownCanFamily(), phase1, phase2), threeSamples};
}

// A row of that timing at the rate, with its error and sample point, and
// whether the own controller's registers hold it.
inline CanRow ownRow(const CanTiming& timing, double rate, double error = 0)
{
    return {timing, rate, error, canSamplePoint(timing),
            familyTimingFault(ownCanFamily(), timing).kind == CanRefusal::Kind::None};
}

inline CanRow ownRow(int brp, int prs, int phs1, int phs2, double rate = 500, double error = 0)
{
    return ownRow(timingOfFields(brp, prs, phs1, phs2), rate, error);
}

// A row's register values.
inline int brpOf(const CanRow& row) { return familyFieldValue(ownCanFamily(), FamilyFieldRole::Prescaler, row.timing); }
inline int prsOf(const CanRow& row) { return familyFieldValue(ownCanFamily(), FamilyFieldRole::Prop, row.timing); }
inline int phs1Of(const CanRow& row) { return familyFieldValue(ownCanFamily(), FamilyFieldRole::Phase1, row.timing); }
inline int phs2Of(const CanRow& row) { return familyFieldValue(ownCanFamily(), FamilyFieldRole::Phase2, row.timing); }

// The register values of a struct that holds them as such.
template <class Values>
int brpOf(const Values& values)
{
    return values.brp;
}
template <class Values>
int prsOf(const Values& values)
{
    return values.prs;
}
template <class Values>
int phs1Of(const Values& values)
{
    return values.phs1;
}
template <class Values>
int phs2Of(const Values& values)
{
    return values.phs2;
}

// The row with the jump of that SJW register value.
inline CanRow withSjw(CanRow row, int sjw)
{
    row.timing.sjw = fieldLength(sjw);
    return row;
}
