#include "paired_ratio.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

namespace bench {

double median(std::vector<double> values) { return quantile(std::move(values), 0.5); }

double quantile(std::vector<double> values, double fraction)
{
    std::ranges::sort(values);
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5)];
}

PairedTimes paired_ratio(int pairs, const std::function<void()>& measured, const std::function<void()>& baseline)
{
    std::vector<double> measured_times, baseline_times, ratios;
    for (int pair = 0; pair < pairs; ++pair) {
        double measured_ms = 0, baseline_ms = 0;
        if (pair % 2) {
            measured_ms = time_ms(measured);
            baseline_ms = time_ms(baseline);
        } else {
            baseline_ms = time_ms(baseline);
            measured_ms = time_ms(measured);
        }
        measured_times.push_back(measured_ms);
        baseline_times.push_back(baseline_ms);
        ratios.push_back(measured_ms / baseline_ms);
    }
    return {median(measured_times), median(baseline_times), median(ratios), quantile(ratios, 0.25),
            quantile(ratios, 0.75)};
}

bool take_short_flag(int& argc, char** argv)
{
    auto end = argv + argc;
    auto flag = std::find_if(argv + 1, end, [](const char* arg) { return std::string_view(arg) == "--short"; });
    if (flag == end)
        return false;
    std::copy(flag + 1, end, flag);
    argv[--argc] = nullptr;
    return true;
}

}  // namespace bench
