// The settings the platform layer reads once, from the environment, before
// the plug-in is loaded: a front end links a copy of the platform layer of
// its own beside the one inside the plug-in, and both must read the same
// ANSI code page and the same MIME database (the charset names).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quornel::engine {

// QUORNEL_ACP: `codePage` when given, else 932 unless it is set already
// (these are filters for Japanese text).
void UseAnsiCodePage(std::optional<std::uint32_t> codePage);

// QUORNEL_MIME_DATABASE, unless it is set already: mime_database.reg in
// the first of `directories` that holds one.
void UseMimeDatabaseIn(const std::vector<std::string>& directories);

}  // namespace quornel::engine
