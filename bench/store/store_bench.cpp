// What a save and a load of a large workspace cost, and how fast the
// canonical writer runs beside the parser it follows.
#include <benchmark/benchmark.h>
#include <simdjson.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>

#include "json/parse.h"
#include "json/write.h"
#include "store/store.h"
#include "vault/vault.h"
#include "workspace_generator.h"

namespace zembra::bench {
namespace {

namespace fs = std::filesystem;

// One store on a temporary folder, saved once with the whole workspace.
struct Fixture {
  Fixture() : dir(fs::temp_directory_path() / ("zembra-bench-store-" + std::to_string(::getpid()))) {
    fs::remove_all(dir);
    vault = std::make_unique<vault::Vault>(vault::folderRing(dir.string()));
    store = std::move(store::Store::Open(dir.string(), *vault)).value();
    (void)store->Load(store::DropLocked::No);
    workspace = generatedWorkspace();
    if (auto saved = store->Save(workspace); !saved) std::abort();
  }
  ~Fixture() {
    (void)store->Close();
    fs::remove_all(dir);
  }

  fs::path dir;
  std::unique_ptr<vault::Vault> vault;
  std::unique_ptr<store::Store> store;
  store::Workspace workspace;
};

Fixture& fixture() {
  static Fixture shared;
  return shared;
}

// The least a save can do: every document parsed, re-encoded and hashed.
void BM_CanonicaliseAndHash(benchmark::State& state) {
  const store::Workspace& workspace = fixture().workspace;
  for (auto _ : state) {
    for (const auto& list : workspace.lists)
      for (const auto& document : list) {
        auto value = json::parse(document);
        benchmark::DoNotOptimize(value->find("id"));
        benchmark::DoNotOptimize(store::sha256(json::write(*value)));
      }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * workspaceBytes(workspace)));
}
BENCHMARK(BM_CanonicaliseAndHash)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_SaveUnchanged(benchmark::State& state) {
  Fixture& f = fixture();
  int64_t rows = 0;
  for (auto _ : state) {
    int before = sqlite3_total_changes(f.store->database());
    if (auto saved = f.store->Save(f.workspace); !saved) state.SkipWithError(saved.error().message.c_str());
    rows += sqlite3_total_changes(f.store->database()) - before - 1;  // less the meta row
  }
  state.counters["items_rows_written"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * workspaceBytes(f.workspace)));
}
BENCHMARK(BM_SaveUnchanged)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_SaveOneRename(benchmark::State& state) {
  Fixture& f = fixture();
  store::Workspace workspace = f.workspace;
  std::string& target = workspace.lists[2][0];  // a request with a sealed token
  const std::string original = target;
  const std::string renamed = [&] {
    std::string text = original;
    text.replace(text.find("\"Request 0\""), 11, "\"Request A\"");
    return text;
  }();
  int64_t rows = 0;
  bool flip = false;
  for (auto _ : state) {
    target = (flip = !flip) ? renamed : original;
    int before = sqlite3_total_changes(f.store->database());
    if (auto saved = f.store->Save(workspace); !saved) state.SkipWithError(saved.error().message.c_str());
    rows += sqlite3_total_changes(f.store->database()) - before - 1;
  }
  state.counters["items_rows_written"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
  // Leave the store as the other benchmarks expect it.
  if (auto saved = f.store->Save(f.workspace); !saved) std::abort();
}
BENCHMARK(BM_SaveOneRename)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_LoadEverySecretOpened(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    auto loaded = f.store->Load(store::DropLocked::No);
    if (!loaded) state.SkipWithError(loaded.error().message.c_str());
    benchmark::DoNotOptimize(loaded);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * workspaceBytes(f.workspace)));
}
BENCHMARK(BM_LoadEverySecretOpened)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

// The whole workspace as one JSON text, the way the bridge carries it.
const std::string& workspaceText() {
  static const std::string text = [] {
    auto record = store::workspaceToJson(fixture().workspace);
    return json::write(*record);
  }();
  return text;
}

void BM_CanonicalWriter(benchmark::State& state) {
  auto value = json::parse(workspaceText());
  for (auto _ : state) benchmark::DoNotOptimize(json::write(*value));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * workspaceText().size()));
}
BENCHMARK(BM_CanonicalWriter)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_SimdjsonParse(benchmark::State& state) {
  simdjson::padded_string padded(workspaceText());
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element root;
    if (parser.parse(padded).get(root)) state.SkipWithError("simdjson failed");
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * workspaceText().size()));
}
BENCHMARK(BM_SimdjsonParse)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_ValueParse(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(json::parse(workspaceText()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * workspaceText().size()));
}
BENCHMARK(BM_ValueParse)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace zembra::bench

BENCHMARK_MAIN();
