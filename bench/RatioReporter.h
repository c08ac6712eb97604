#pragma once
// A console reporter that also keeps each benchmark's mean time, so a program can print ratios
// against the baselines it measured in the same run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}

  // Runs the benchmarks the command line selects, tabular when not on a terminal; nullptr when the
  // command line has arguments the library does not know.
  static std::unique_ptr<RatioReporter> RunAll(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return nullptr;
    auto reporter = std::make_unique<RatioReporter>(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(reporter.get());
    benchmark::Shutdown();
    return reporter;
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string name = run.run_name.str();
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "mean") means_[name] = run.GetAdjustedRealTime();
        // Also by function and arguments alone ("BM_X/1/2"), whatever the run options add.
        const std::string shortName = run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
        aggregates_[name + "_" + run.aggregate_name] = run.GetAdjustedRealTime();
        aggregates_[shortName + "_" + run.aggregate_name] = run.GetAdjustedRealTime();
      } else if (run.run_type == Run::RT_Iteration) {
        Sample& sample = samples_[name];
        sample.total += run.GetAdjustedRealTime();
        sample.count += 1;
      }
    }
  }

  // An aggregate of repetitions ("median", "min", ...), or a negative number when there is none.
  double Aggregate(const std::string& name, const std::string& aggregate) const {
    const auto it = aggregates_.find(name + "_" + aggregate);
    return it == aggregates_.end() ? -1.0 : it->second;
  }

  // Mean time per iteration, or a negative number when the benchmark did not run.
  double Mean(const std::string& name) const {
    if (const auto it = means_.find(name); it != means_.end()) return it->second;
    const auto it = samples_.find(name);
    return it == samples_.end() ? -1.0 : it->second.total / it->second.count;
  }

 private:
  struct Sample {
    double total = 0;
    int count = 0;
  };
  std::map<std::string, Sample> samples_;
  std::map<std::string, double> means_;
  std::map<std::string, double> aggregates_;
};
