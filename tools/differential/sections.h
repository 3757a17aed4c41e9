// The groups of entry points the program drives, each writing its results.
#pragma once

#include <vector>

#include "tools/differential/corpus.h"
#include "tools/differential/plugin_loader.h"
#include "tools/differential/records.h"

namespace differential {

// filPlugin and its callbacks: filters 0-8 on the corpus and on every BMP unit.
void RunFilters(const LoadedPlugin& plugin, const std::vector<CorpusLine>& corpus, Records& out);

// The code page conversions, for every candidate code page the platform
// layer of this build accepts.
void RunCodePages(const std::vector<CorpusLine>& corpus, Records& out);

// TuStrConv with the LCMapString flag combinations, and TuNormalize.
void RunStringMappings(const std::vector<CorpusLine>& corpus, Records& out);

// The element, index, string and combining-sequence routines.
void RunElements(const std::vector<CorpusLine>& corpus, Records& out);

}  // namespace differential
