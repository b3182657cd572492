// The thread that logs only formats and queues; the writer thread pays for the disk. These measure the caller's
// cost per line, the cost of writing everything out, and how long switching file logging off takes.
#include "support/log_manager.h"
#include "support/logger.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A device that swallows everything keeps the disk out of the figures.
constexpr const char* kSink = "/dev/null";
const std::string kText = "PemuMediaGenerator::writeTitle: title 1 of 3, muxing 4 streams";

void BM_LogCallerCost(benchmark::State& state) {
  Logger logger;
  logger.setFileName(kSink);
  for (auto _ : state) logger.log(kText, GENERAL_ENTRY_TYPE);
  logger.flush();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogCallerCost);

void BM_LogBurstAndFlush(benchmark::State& state) {
  Logger logger;
  logger.setFileName(kSink);
  for (auto _ : state) {
    for (int64_t i = 0; i < state.range(0); ++i) logger.log(kText, GENERAL_ENTRY_TYPE);
    logger.flush();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LogBurstAndFlush)->Arg(100)->Arg(100000);

void BM_ToggleOnLogToggleOff(benchmark::State& state) {
  LogManager& manager = LogManager::instance();
  manager.setLogFileName(kSink);
  for (auto _ : state) {
    manager.toggleLogger();
    manager.log(kText, GENERAL_ENTRY_TYPE);
    manager.toggleLogger();
  }
}
BENCHMARK(BM_ToggleOnLogToggleOff);

}  // namespace
