// Saving and loading a full settings store. Goals: SchreibeRegistry of all
// eight sections and LeseRegistry each at most 50 ms median; SchreibeDatei
// plus LeseDatei at most 5 ms median. Runs in a temporary folder of its own.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "nbcapi/config/registry_store.h"
#include "nbcapi/config/settings.h"

namespace {

std::string g_dir;

// A store with every text filled, as a configured system has it.
void Fill(nb::CSettings* s) {
  s->Files.Configuration = g_dir + "/Merak Quattro.nbd";
  s->General.Company = "Kemlo Nachrichtentechnik GmbH & Co. KG";
  for (int e = 0; e < 4; ++e) {
    s->General.IntGvName[e] = "Nebenstelle " + std::to_string(e + 1);
    s->General.IntSurname[e] = "Mustermann";
    s->Diversion.DivertNumber[e] = "0301234567" + std::to_string(e);
    for (int slot = 0; slot < 3; ++slot) s->Msn.SetCell(e, slot, "3012345" + std::to_string(slot));
  }
  for (int k = 0; k < 10; ++k) {
    s->Msn.MSN[k] = "30123456" + std::to_string(k);
    s->Diversion.ExtDivertNumber[k] = "01701234567";
    s->Diversion.ExtServedNumber[k] = "30123456" + std::to_string(k);
    s->Restrictions.Zones[k].Name = "Zone " + std::to_string(k);
    for (int p = 0; p < 10; ++p) {
      s->Restrictions.Zones[k].Prefixes.push_back("0" + std::to_string(100 + p));
      s->Restrictions.Zones[k].PrefixNames.push_back("Vorwahl " + std::to_string(p));
    }
  }
  for (int i = 0; i < 10; ++i) s->Provider.List1.push_back("010" + std::to_string(i));
  s->SetzeGeaendert();
}

void BM_SchreibeRegistry(benchmark::State& state) {
  nb::CSettings s("49");
  Fill(&s);
  // One value changes each time, so every save replaces the hive file.
  for (auto _ : state) {
    ++s.General.ActiveSlot;
    s.SchreibeRegistry();
  }
}

void BM_LeseRegistry(benchmark::State& state) {
  nb::CSettings s("49");
  Fill(&s);
  s.SchreibeRegistry();
  for (auto _ : state) {
    nb::CSettings t("49");
    benchmark::DoNotOptimize(t.LeseRegistry());
  }
}

void BM_SchreibeUndLeseDatei(benchmark::State& state) {
  nb::CSettings s("49", nullptr);
  Fill(&s);
  for (auto _ : state) {
    s.SetzeGeaendert();
    s.SchreibeDatei();
    nb::CSettings t("49", nullptr);
    t.Files.Configuration = s.Files.Configuration;
    benchmark::DoNotOptimize(t.LeseDatei());
  }
}

BENCHMARK(BM_SchreibeRegistry)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_LeseRegistry)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_SchreibeUndLeseDatei)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  std::string pattern = (std::filesystem::temp_directory_path() / "nbbench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  g_dir = pattern;
  setenv("NBCAPI_USER_HIVE", (g_dir + "/user.reg").c_str(), 1);
  setenv("NBCAPI_MACHINE_HIVE", (g_dir + "/machine.reg").c_str(), 1);
  nb::RegistryStore().SetModelName("Merak Quattro");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(g_dir);
  return 0;
}
