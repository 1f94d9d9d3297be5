// The table reader against the plain reader, per value, on the same 10^7
// numbers in files read from the page cache:
//   Plain      the numbers one a line, as gasrun writes them (the plain reader);
//   Column     the same file read as column 1 of a table;
//   Csv        column 2 of "index,value" with a header (pandas' to_csv);
//   German     column 2 of "index;value" with decimal commas.
// Run with --benchmark_enable_random_interleaving=true and repetitions, so
// that the readers alternate on a shared machine. The counter value_ns is
// the time per value.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/data_file.h"
#include "platform/number_text.h"
#include "platform/table_file.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kValues = 10'000'000;

// The files, written once per program run and removed at its end.
class Files {
 public:
  Files() : folder_(fs::temp_directory_path() / ("data_file_bench_" + std::to_string(::getpid()))) {
    fs::create_directories(folder_);
    std::mt19937_64 random(1);
    std::exponential_distribution<double> interval(3e8);
    std::ofstream plain(path("plain.txt"), std::ios::binary);
    std::ofstream csv(path("table.csv"), std::ios::binary);
    std::ofstream german(path("german.csv"), std::ios::binary);
    csv << ",interval\n";
    german << "Nr;Intervall\n";
    std::string line;
    for (std::int64_t i = 0; i < kValues; ++i) {
      line.clear();
      platform::appendIntervalLine(line, interval(random));
      plain << line << "\r\n";
      std::string number = line;
      number.erase(0, number.find_first_not_of(' '));
      csv << i << ',' << number << '\n';
      for (char& c : number)
        if (c == '.') c = ',';
      german << i << ';' << number << '\n';
    }
  }
  ~Files() { fs::remove_all(folder_); }
  std::string path(const char* name) const { return (folder_ / name).string(); }

 private:
  fs::path folder_;
};

const Files& files() {
  static const Files made;
  return made;
}

// Items are values; value_ns is the time per value in nanoseconds (shown
// with the unit "s" of an inverted rate).
void report(benchmark::State& state, std::int64_t values) {
  if (values != kValues) state.SkipWithError("not every value was read");
  state.SetItemsProcessed(state.iterations() * values);
  state.counters["value_ns"] =
      benchmark::Counter(static_cast<double>(state.iterations() * values) * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Plain(benchmark::State& state) {
  const std::string path = files().path("plain.txt");
  std::int64_t values = 0;
  for (auto _ : state) values = platform::readDataFile(path).valueCount;
  report(state, values);
}

void BM_Table(benchmark::State& state, const char* name, std::int32_t column, bool decimalComma) {
  const std::string path = files().path(name);
  platform::TableOptions options;
  options.columnNumber = column;
  options.decimalComma = decimalComma;
  std::int64_t values = 0;
  for (auto _ : state) values = platform::readTableFile(path, options).series.valueCount;
  report(state, values);
}

}  // namespace

BENCHMARK(BM_Plain)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_Table, Column, "plain.txt", 1, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Table, Csv, "table.csv", 2, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Table, German, "german.csv", 2, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

BENCHMARK_MAIN();
