/*
 * Reaches the chart's function table through an entry function looked up by name in the module.
 */
#include "Vorlune/tracking/DayChart.h"

#include "core/common/LoadableModule.h"

namespace vorlune::app {

const DayChart *DayChart::get()
{
    // A failed lookup is kept as null and not tried again.
    static const DayChart *const chart = [] {
        using Entry = const DayChart *(*)();
        const auto entry = reinterpret_cast<Entry>(
            modules::entry("libvorlune-charts.so", "vorlune_day_chart", VORLUNE_CHARTS_MODULE_DIR));
        return entry ? entry() : nullptr;
    }();
    return chart;
}

} // namespace vorlune::app
