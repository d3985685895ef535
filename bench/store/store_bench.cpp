// What a save and a load of a large workspace cost, and how fast the
// canonical writer runs beside the parser it follows.
#include <benchmark/benchmark.h>
#include <simdjson.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "bridge/messages.h"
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
  // The process id in the name keeps concurrent runs apart, and a folder left under the same name
  // is cleared first. The first Save fills the store, so that later saves of the same workspace
  // have nothing new to write.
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

  // Members are destroyed in reverse order, so the store goes before the vault it was opened with;
  // keep vault declared above store.
  fs::path dir;
  std::unique_ptr<vault::Vault> vault;
  std::unique_ptr<store::Store> store;
  store::Workspace workspace;
};

// Built on first use and shared by the benchmarks, so one that saves something else must put this
// workspace back before it ends.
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
        // Parsing, writing and hashing are all inside the timed loop; DoNotOptimize keeps the
        // compiler from dropping results that nothing reads.
        auto value = json::parse(document);
        benchmark::DoNotOptimize(value->find("id"));
        benchmark::DoNotOptimize(store::sha256(json::write(*value)));
      }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * workspaceBytes(workspace)));
}
BENCHMARK(BM_CanonicaliseAndHash)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

// The whole workspace as one JSON text, the way the bridge carries it.
const std::string& workspaceText();

// A Save as the window's bridge makes it (App::Save): the call's text read,
// the store's Save of the parsed record and the reply written.
void saveThroughBridge(Fixture& f, const std::string& call) {
  // The workspace is the call's first argument. Parsing the envelope, converting the record,
  // saving and writing the reply are all part of the bridge's cost; text that cannot be parsed or
  // converted aborts the program.
  auto message = bridge::parseCall(call);
  if (!message) std::abort();
  auto snapshot = store::snapshotFromJson(message->args.asArray().at(0));
  if (!snapshot) std::abort();
  auto saved = f.store->Save(*snapshot);
  benchmark::DoNotOptimize(bridge::replyText(saved ? Result<json::Value>(json::Value()) : saved.error()));
}

// The unchanged Save, directly and through the bridge, each against the
// canonicalise-and-hash floor in the same rounds (the order swapped each
// round); the figures are medians of the per-round ratios.
void BM_SavePairedWithFloor(benchmark::State& state) {
  Fixture& f = fixture();
  // Assembled once outside the loop, so joining the large text is not charged to the save.
  const std::string call = R"({"id":"1","method":"main.App.Save","args":[)" + workspaceText() + "]}";
  using Clock = std::chrono::steady_clock;
  auto timed = [](auto&& work) {
    auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  // The same work as BM_CanonicaliseAndHash without the id lookup, repeated here so that it can be
  // timed in the same round as the saves.
  auto floor = [&] {
    for (const auto& list : f.workspace.lists)
      for (const auto& document : list) {
        auto value = json::parse(document);
        benchmark::DoNotOptimize(store::sha256(json::write(*value)));
      }
  };
  std::vector<double> direct, bridged;
  int round = 0;
  for (auto _ : state) {
    double floorTime = 0, saveTime = 0, bridgeTime = 0;
    // Even rounds run the floor first and odd rounds run it last, so a drift in machine speed
    // within a round does not always favour the same side.
    if (round++ % 2 == 0) {
      floorTime = timed(floor);
      saveTime = timed([&] { (void)f.store->Save(f.workspace); });
      bridgeTime = timed([&] { saveThroughBridge(f, call); });
    } else {
      bridgeTime = timed([&] { saveThroughBridge(f, call); });
      saveTime = timed([&] { (void)f.store->Save(f.workspace); });
      floorTime = timed(floor);
    }
    // Dividing within the round cancels load that slows all three alike: a 30 ms save over a 20 ms
    // floor gives 1.5, and so does 60 over 40.
    direct.push_back(saveTime / floorTime);
    bridged.push_back(bridgeTime / floorTime);
  }
  // Takes a copy, so sorting leaves the samples as they were. With 15 rounds it picks index 7, the
  // eighth smallest.
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
  };
  state.counters["save_per_floor"] = median(direct);
  state.counters["bridge_save_per_floor"] = median(bridged);
}
BENCHMARK(BM_SavePairedWithFloor)->Unit(benchmark::kMillisecond)->Iterations(15);

// Saves what the store already holds, so the time is that of finding nothing to change, and the
// row counter shows how much was written all the same.
void BM_SaveUnchanged(benchmark::State& state) {
  Fixture& f = fixture();
  int64_t rows = 0;
  for (auto _ : state) {
    // SQLite's count runs from the opening of the connection, so each save is the difference of
    // two readings: 500 before and 501 after leaves 0 item rows once the meta row is taken off.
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
  // A copy, so the shared fixture keeps its original text.
  store::Workspace workspace = f.workspace;
  std::string& target = workspace.lists[2][0];  // a request with a sealed token
  const std::string original = target;
  const std::string renamed = [&] {
    std::string text = original;
    // The 11 characters are the name with both quotes, and the new name is as long, so the
    // document keeps its size. If the name were not found, replace would throw.
    text.replace(text.find("\"Request 0\""), 11, "\"Request A\"");
    return text;
  }();
  int64_t rows = 0;
  bool flip = false;
  for (auto _ : state) {
    // Starts with the renamed text and then alternates, so each save differs from the stored state
    // by one document. Saving the same text twice would measure an unchanged save.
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

// Reads the whole workspace back from the store in each round; a failed load marks the benchmark
// as failed with the store's own message.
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

// The same Load with its bridge reply written, as the page is answered.
void BM_LoadReplyText(benchmark::State& state) {
  Fixture& f = fixture();
  size_t size = 0;
  for (auto _ : state) {
    auto loaded = f.store->Load(store::DropLocked::No);
    if (!loaded) state.SkipWithError(loaded.error().message.c_str());
    // Converting the workspace to a record and writing the reply are both timed on top of the
    // load. The size kept is that of the last reply, reported in units of a million bytes.
    size = bridge::replyText(store::workspaceToJson(*loaded)).size();
  }
  state.counters["reply_MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_LoadReplyText)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

// Made once, on the first call, which also builds the fixture if nothing has yet; later calls
// return the same string.
const std::string& workspaceText() {
  static const std::string text = [] {
    auto record = store::workspaceToJson(fixture().workspace);
    return json::write(*record);
  }();
  return text;
}

void BM_CanonicalWriter(benchmark::State& state) {
  // Parsed before the loop, so only the writing is timed.
  auto value = json::parse(workspaceText());
  for (auto _ : state) benchmark::DoNotOptimize(json::write(*value));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * workspaceText().size()));
}
BENCHMARK(BM_CanonicalWriter)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_SimdjsonParse(benchmark::State& state) {
  // simdjson may read past the end of its input, so the text is copied into a buffer with padding,
  // outside the timed loop.
  simdjson::padded_string padded(workspaceText());
  // Reused over the rounds, so its buffers need not be allocated for each parse. The root element
  // points into the parser and holds only until the next parse.
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element root;
    if (parser.parse(padded).get(root)) state.SkipWithError("simdjson failed");
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * workspaceText().size()));
}
BENCHMARK(BM_SimdjsonParse)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

// Parses the same text as BM_SimdjsonParse, so the two throughputs compare directly; here building
// and freeing the program's own value is included.
void BM_ValueParse(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(json::parse(workspaceText()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * workspaceText().size()));
}
BENCHMARK(BM_ValueParse)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace zembra::bench

BENCHMARK_MAIN();
