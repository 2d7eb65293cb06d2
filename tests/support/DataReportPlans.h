#pragma once
// The data reports of a command as one list, for tests that look at all of
// them at once; the exchange itself walks a DataReportPlanner.

#include "hid/protocol/Reports.h"

#include <vector>

namespace lydrano::testing {

using protocol::DataReportPlan;
using protocol::DataReportPlanner;

// Every plan DataReportPlanner(words, w) gives, in order; empty when W is not
// usable.
inline std::vector<DataReportPlan> planDataReports(uint16_t words, int w)
{
    std::vector<DataReportPlan> plans;
    DataReportPlanner planner(words, w);
    if (!planner.usable())
        return plans;
    plans.reserve(static_cast<size_t>(words / w) + 1);
    for (DataReportPlan plan; planner.next(plan);)
        plans.push_back(plan);
    return plans;
}

} // namespace lydrano::testing
