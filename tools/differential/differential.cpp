// The differential program: the same inputs through the same entry points of
// this build's plug-in (loaded as a host loads it) and TextUnits interface
// (linked as a program outside the project links it), every result written
// to a file. Built for Linux and for Windows from this one source; run.sh
// runs both builds and compares their files.
//
//   differential <sample.txt> <results.txt> [section ...]
//
// The sections are filters, codepages, mappings and elements; all of them
// when none is named.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/winapi.h"
#include "textunits/TextUnits.h"
#include "tools/differential/sections.h"

namespace pf = quornel::platform;
using namespace differential;

namespace {

bool ReadFile(const char* path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool Wanted(int argc, char** argv, const char* section) {
  if (argc <= 3) return true;
  for (int i = 3; i < argc; ++i)
    if (std::strcmp(argv[i], section) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: differential <sample.txt> <results.txt> [section ...]\n");
    return 2;
  }
  std::string sampleBytes;
  std::u16string sample;
  if (!ReadFile(argv[1], sampleBytes) || !DecodeUtf8(sampleBytes, sample)) {
    std::fprintf(stderr, "differential: cannot read %s as UTF-8\n", argv[1]);
    return 2;
  }
  std::string error;
  const LoadedPlugin plugin = LoadPlugin(error);
  if (plugin.entry == nullptr) {
    std::fprintf(stderr, "differential: %s\n", error.c_str());
    return 2;
  }
  std::FILE* file = std::fopen(argv[2], "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "differential: cannot write %s\n", argv[2]);
    return 2;
  }
  Records out(file);
  // TextUnits loads the normalization library and the conversion service
  // around every call and frees them after; they stay loaded for this run,
  // as in a program that uses them often, so that a system that unloads a
  // library at its last release does not spend the run loading them.
  (void)pf::LoadLibraryW(u"normaliz.dll");
  (void)pf::LoadLibraryW(u"mlang.dll");
  const std::vector<CorpusLine> corpus = BuildCorpus(sample);

  // The settings every default falls back on; both runs must agree on them
  // for the rest to be comparable.
  out.Put("settings", "GetACP", std::to_string(pf::GetACP()));
  out.Put("settings", "GetOEMCP", std::to_string(pf::GetOEMCP()));
  out.Put("settings", "GetUserDefaultLCID", Hex(pf::GetUserDefaultLCID(), 4));
  out.Put("settings", "DefaultAnsiCodePage", std::to_string(DefaultAnsiCodePage));
  out.Put("settings", "DefaultOEMCodePage", std::to_string(DefaultOEMCodePage));
  out.Put("settings", "DefaultLCID", Hex(DefaultLCID, 4));
  out.Put("settings", "TuProcessDefaultCodePage", std::to_string(TuProcessDefaultCodePage()));
  out.Put("inputs", "corpus-lines", std::to_string(corpus.size()));

  struct Section {
    const char* name;
    void (*run)(const LoadedPlugin&, const std::vector<CorpusLine>&, Records&);
  };
  const Section sections[] = {
      {"filters", [](const LoadedPlugin& p, const std::vector<CorpusLine>& c, Records& o) { RunFilters(p, c, o); }},
      {"codepages", [](const LoadedPlugin&, const std::vector<CorpusLine>& c, Records& o) { RunCodePages(c, o); }},
      {"mappings", [](const LoadedPlugin&, const std::vector<CorpusLine>& c, Records& o) { RunStringMappings(c, o); }},
      {"elements", [](const LoadedPlugin&, const std::vector<CorpusLine>& c, Records& o) { RunElements(c, o); }},
  };
  for (const Section& section : sections) {
    if (!Wanted(argc, argv, section.name)) continue;
    const auto start = std::chrono::steady_clock::now();
    const std::size_t before = out.Count();
    section.run(plugin, corpus, out);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::fprintf(stderr, "differential: %-9s %8zu results in %6.1f s\n", section.name,
                 out.Count() - before, seconds.count());
  }
  if (std::fclose(file) != 0) {
    std::fprintf(stderr, "differential: cannot finish %s\n", argv[2]);
    return 2;
  }
  return 0;
}
