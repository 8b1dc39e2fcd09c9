// The benchmark program's entry point: Google Benchmark's console report, followed by
// every unit's real-time factor as a ratio to juce::Reverb's at the same setting.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
/** The setting a run measures: rate, channels and block size, read from its name
    ("48000/2/512", or "rate:48000/block:512/..." for the stereo-only engines). */
struct Setting
{
    long rate = 0, channels = 2, block = 0;

    bool operator< (const Setting& other) const noexcept
    {
        // Compares rate first, then channels, then block, so both name styles meet in one map key:
        // "48000/2/512" and "rate:48000/block:512" compare as equal.
        return std::tie (rate, channels, block) < std::tie (other.rate, other.channels, other.block);
    }
};

bool parseSetting (const std::string& args, Setting& setting)
{
    std::vector<std::string> fields;
    std::string field;

    // The added "/" closes the last field, so "48000/2/512" gives three fields. Empty text gives
    // one empty field, which is later refused as a number.
    for (const auto ch : args + "/")
    {
        if (ch == '/')
        {
            fields.push_back (field);
            field.clear();
        }
        else
        {
            field += ch;
        }
    }

    auto number = [] (const std::string& text, long& value)
    {
        char* end = nullptr;
        value = std::strtol (text.c_str(), &end, 10);
        // strtol stops at the first character it cannot use, so "512x" fails the test on *end.
        // Empty text would pass that test with the value 0, hence the check of its own.
        return ! text.empty() && end != nullptr && *end == '\0';
    };

    if (fields.size() >= 3 && number (fields[0], setting.rate) && number (fields[1], setting.channels)
        && number (fields[2], setting.block))
        return true;

    auto found = 0;

    for (const auto& f : fields)
    {
        if (f.rfind ("rate:", 0) == 0 && number (f.substr (5), setting.rate))
            ++found;
        else if (f.rfind ("block:", 0) == 0 && number (f.substr (6), setting.block))
            ++found;
    }

    // The positional attempt may have written channels before it failed, so stereo is set again
    // here. "rate:96000/block:512/infinite:0" finds its two fields and the third is ignored.
    setting.channels = 2;
    return found == 2;
}

/** The console report, and at the end a table of rtf ratios to BM_JuceReverb. */
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter (isatty (STDOUT_FILENO) != 0 ? OO_Color : OO_None) {}

    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (const auto& run : runs)
        {
            if (run.error_occurred)
                continue;

            // Plain runs are averaged over repetitions; of the aggregates, the median.
            const auto plain = run.run_type == Run::RT_Iteration;

            if (! plain && run.aggregate_name != "median")
                continue;

            const auto counter = run.counters.find ("rtf");
            Setting setting;

            if (counter == run.counters.end() || ! parseSetting (run.run_name.args, setting))
                continue;

            // The second half of the key keeps plain runs and medians apart. The first run of a
            // key creates a zeroed entry and later ones add to it: rtf values of 100, 110 and 120
            // leave sum 330 and count 3, an average of 110.
            auto& entry = entries[{ run.run_name.function_name + "/" + run.run_name.args, plain ? "" : "median" }];
            entry.function = run.run_name.function_name;
            entry.setting = setting;
            entry.sum += counter->second.value;
            entry.count += 1;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();

        // Filled in a pass of its own: entries are in name order, so BM_EngineFrame would
        // otherwise be reached before any baseline exists.
        std::map<std::pair<Setting, std::string>, double> baseline;

        for (const auto& [key, entry] : entries)
            if (entry.function == "BM_JuceReverb")
                baseline[{ entry.setting, key.second }] = entry.sum / entry.count;

        if (baseline.empty())
        {
            std::printf ("\n(no BM_JuceReverb run of a matching setting: no ratios)\n");
            return;
        }

        std::printf ("\nrtf / juce::Reverb rtf at the same setting%s\n",
                     entries.begin()->first.second.empty() ? "" : " (medians)");

        for (const auto& [key, entry] : entries)
        {
            if (entry.function == "BM_JuceReverb")
                continue;

            const auto match = baseline.find ({ entry.setting, key.second });

            // Units without a baseline run at their setting are left out of the table, such as a
            // 192000 Hz run when BM_JuceReverb covers only 44100, 48000 and 96000.
            if (match == baseline.end())
                continue;

            // Above 1 the unit is faster than juce::Reverb: an average of 300 against a baseline
            // of 600 prints 0.500. count is at least 1, as an entry is created only when a run is
            // added.
            std::printf ("  %-60s %6.3f\n", key.first.c_str(), entry.sum / entry.count / match->second);
        }

        std::fflush (stdout);
    }

private:
    struct Entry
    {
        std::string function;
        Setting setting;
        double sum = 0.0;
        int count = 0;
    };

    std::map<std::pair<std::string, std::string>, Entry> entries;
};
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
