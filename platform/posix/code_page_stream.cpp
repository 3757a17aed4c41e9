// The Decoder and Encoder objects: for the byte tables and UTF-8 a thin
// layer over the whole-buffer loops that holds back the incomplete end of
// a piece; the stateful code pages have converters of their own.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/code_page_stream.h"
#include "platform/posix/codepage_registry.h"
#include "platform/posix/stream_codecs.h"
#include "platform/posix/table_codec.h"
#include "platform/posix/utf8_codec.h"
#include "platform/utf8_rules.h"

namespace quornel::platform {
namespace detail {
namespace {

// Leaves in `pending` what follows `cut` in `text`, which is either
// `pending` itself or a piece read where it lies.
template <typename String, typename View>
void Keep(String& pending, View text, std::size_t cut) {
  if (text.data() == pending.data()) {
    pending.erase(0, cut);
  } else {
    pending.assign(text.substr(cut));
  }
}

// Runs `convert(sink)` into the end of `out`, grown first by `most` (all the
// conversion can write), then trimmed to what it wrote: the table loops then
// take their unchecked path instead of appending an item at a time.
template <typename String, typename Convert>
ConversionStatus AppendConverted(String& out, std::size_t most, Convert&& convert) {
  using Item = typename String::value_type;
  const std::size_t base = out.size();
  out.resize(base + most);
  BufferSink<Item> sink(out.data() + base, static_cast<std::int64_t>(most));
  const ConversionStatus status = convert(sink);
  out.resize(base + static_cast<std::size_t>(sink.count()));
  return status;
}

// A piece is read where it lies; only bytes a piece cuts short are kept for
// the next one.
class TableDecoder final : public Decoder {
 public:
  TableDecoder(const CodePageTable& table, DWORD flags) : table_(table), flags_(flags) {}

  bool Feed(std::string_view bytes, bool last, std::u16string& out) override {
    std::string_view text = bytes;
    if (!pending_.empty()) {
      pending_.append(bytes);
      text = pending_;
    }
    const auto* s = reinterpret_cast<const BYTE*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i + 1 < n) i += TakesTrail(table_, s, i, n) ? 2 : 1;
    // A lead byte at the end of the piece waits for its trail byte.
    const std::size_t cut = !last && i + 1 == n && table_.leadRow[s[i]] != 0 ? i : n;
    const std::size_t most = cut * ((flags_ & MB_COMPOSITE) != 0 ? kMaxDecomposition : 1);
    const bool ok = AppendConverted(out, most, [&](auto& sink) {
                      return DecodeTable(table_, s, cut, false, flags_, sink);
                    }) == ConversionStatus::kOk;
    Keep(pending_, text, cut);
    return ok;
  }
  std::size_t Held() const override { return pending_.size(); }

 private:
  const CodePageTable& table_;
  DWORD flags_;
  std::string pending_;
};

class TableEncoder final : public Encoder {
 public:
  TableEncoder(const CodePageTable& table, DWORD flags, LPCSTR defaultChar)
      : table_(table),
        options_{flags, defaultChar != nullptr ? CallerDefault(table, defaultChar) : table.defaultChar} {}

  bool Feed(std::u16string_view units, bool last, std::string& out) override {
    std::u16string_view text = units;
    if (!pending_.empty()) {
      pending_.append(units);
      text = pending_;
    }
    // Under WC_COMPOSITECHECK a base character may compose with a mark that
    // opens the next piece: the last one waits, with the marks after it. The
    // whole-buffer walk steps onto every base character (a step takes a
    // unit and at most the mark after it), so cutting before one walks alike.
    std::size_t cut = text.size();
    if (!last && (options_.flags & WC_COMPOSITECHECK) != 0) {
      while (cut > 0 && IsCombining(text[cut - 1])) --cut;
      if (cut > 0) --cut;
    }
    // Two bytes a unit at most.
    const ConversionStatus status = AppendConverted(out, 2 * cut, [&](auto& sink) {
      if (exact_ != nullptr) {
        return EncodeTablePlain(table_, text.data(), cut, options_.defaultChar, sink, used_,
                                exact_, &inexact_);
      }
      return EncodeTable(table_, text.data(), cut, false, options_, sink, used_);
    });
    Keep(pending_, text, cut);
    return status == ConversionStatus::kOk;
  }

  bool UsedDefault() const override { return used_; }
  bool CountsSubstitutes() const override { return exact_ != nullptr; }
  std::uint64_t Substitutes() const override { return inexact_; }

 private:
  const CodePageTable& table_;
  EncodeOptions options_;
  // Without composition or the refusal of best fit, each unit is one lookup
  // and the substitutes are counted on the way.
  const ExactSet* exact_ =
      (options_.flags & (WC_COMPOSITECHECK | WC_NO_BEST_FIT_CHARS)) == 0 ? &ExactFor(table_) : nullptr;
  std::uint64_t inexact_ = 0;
  std::u16string pending_;
  bool used_ = false;
};

// How many bytes at the end of `s` begin a well-formed UTF-8 sequence that
// the piece cuts short. Such a sequence starts at the last byte that is not
// a trail byte, at most three from the end.
std::size_t Utf8Tail(std::string_view s) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
  for (std::size_t k = 1; k <= 3 && k <= s.size(); ++k) {
    if (IsUtf8Trail(bytes[s.size() - k])) continue;
    return ReadUtf8Sequence(bytes + s.size() - k, k).Cut() ? k : 0;
  }
  return 0;
}

class Utf8Decoder final : public Decoder {
 public:
  explicit Utf8Decoder(DWORD flags) : flags_(flags) {}

  bool Feed(std::string_view bytes, bool last, std::u16string& out) override {
    pending_.append(bytes);
    const std::size_t cut = pending_.size() - (last ? 0 : Utf8Tail(pending_));
    if (cut > 0) {
      const auto* s = reinterpret_cast<const BYTE*>(pending_.data());
      const int size = Utf8ToWide(s, cut, false, flags_, nullptr, 0);
      if (size == 0) return false;
      const std::size_t at = out.size();
      out.resize(at + static_cast<std::size_t>(size));
      if (Utf8ToWide(s, cut, false, flags_, out.data() + at, size) != size) return false;
    }
    pending_.erase(0, cut);
    return true;
  }
  std::size_t Held() const override { return pending_.size(); }

 private:
  DWORD flags_;
  std::string pending_;
};

class Utf8Encoder final : public Encoder {
 public:
  explicit Utf8Encoder(DWORD flags) : flags_(flags) {}

  bool Feed(std::u16string_view units, bool last, std::string& out) override {
    pending_.append(units);
    std::size_t cut = pending_.size();
    // A high surrogate at the end may pair with the first unit of the next piece.
    if (!last && cut > 0 && pending_[cut - 1] >= 0xD800 && pending_[cut - 1] <= 0xDBFF) --cut;
    if (cut > 0) {
      const int size = WideToUtf8(pending_.data(), cut, false, flags_, nullptr, 0);
      if (size == 0) return false;
      const std::size_t at = out.size();
      out.resize(at + static_cast<std::size_t>(size));
      if (WideToUtf8(pending_.data(), cut, false, flags_, out.data() + at, size) != size) return false;
    }
    pending_.erase(0, cut);
    return true;
  }

  bool UsedDefault() const override { return false; }

 private:
  DWORD flags_;
  std::u16string pending_;
};

}  // namespace

std::unique_ptr<Decoder> MakeStreamDecoder(UINT codePage, DWORD flags) {
  const bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
  switch (codePage) {
    case CP_UTF7:
      return MakeUtf7Decoder(strict);
    case 52936:
      return MakeNamedDecoder("HZ", strict);
    case 54936:
      return MakeNamedDecoder("gb18030", strict);
    default:
      return MakeIso2022JpDecoder(codePage, strict);
  }
}

std::unique_ptr<Encoder> MakeStreamEncoder(UINT codePage, DWORD flags, LPCSTR defaultChar) {
  switch (codePage) {
    case CP_UTF7:
      return MakeUtf7Encoder();
    case 52936:
      return MakeNamedEncoder("HZ", false, defaultChar);
    case 54936:
      return MakeNamedEncoder("gb18030", (flags & WC_ERR_INVALID_CHARS) != 0, defaultChar);
    default:
      return MakeIso2022JpEncoder(codePage, defaultChar);
  }
}

}  // namespace detail

std::unique_ptr<Decoder> MakeDecoder(UINT codePage, DWORD flags) {
  const detail::ResolvedCodePage resolved = detail::ResolveCodePage(codePage);
  if (resolved.kind == detail::ResolvedCodePage::kNone) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!detail::DecodeFlagsAllowed(resolved, flags)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  switch (resolved.kind) {
    case detail::ResolvedCodePage::kTable:
      return std::make_unique<detail::TableDecoder>(*resolved.table, flags);
    case detail::ResolvedCodePage::kUtf8:
      return std::make_unique<detail::Utf8Decoder>(flags);
    default:
      return detail::MakeStreamDecoder(resolved.number, flags);
  }
}

std::unique_ptr<ByteCharacters> CodePageByteCharacters(UINT codePage) {
  const detail::ResolvedCodePage resolved = detail::ResolveCodePage(codePage);
  if (resolved.kind != detail::ResolvedCodePage::kTable) return nullptr;
  const codepages::CodePageTable& table = *resolved.table;
  // As DecodeCharacter reads one under MB_ERR_INVALID_CHARS; the bytes the
  // table writes for the unit tell whether they come back the same.
  const auto read = [&](std::uint16_t bytes, bool single, char16_t u) -> std::uint32_t {
    if (u == codepages::kUnmapped || detail::StrictlyInvalid(table, bytes, single, u)) return ByteCharacters::kRefused;
    return table.Encode(u) == bytes ? std::uint32_t{u} : (std::uint32_t{u} | ByteCharacters::kRewritten);
  };
  auto characters = std::make_unique<ByteCharacters>();
  for (unsigned b = 0; b < 256; ++b) {
    const auto lead = static_cast<BYTE>(b);
    if (table.leadRow[lead] == 0) {
      characters->single[b] = read(lead, true, table.DecodeSingle(lead));
      continue;
    }
    characters->single[b] = ByteCharacters::kLead;
    if (characters->pairs.empty()) characters->pairs.assign(1u << 16, ByteCharacters::kRefused);
    for (unsigned t = 1; t < 256; ++t) {  // a lead before U+0000 stands alone, and is refused
      const auto trail = static_cast<BYTE>(t);
      characters->pairs[b << 8 | t] = read(static_cast<std::uint16_t>(b << 8 | t), false, table.DecodePair(lead, trail));
    }
  }
  return characters;
}

std::unique_ptr<Encoder> MakeEncoder(UINT codePage, DWORD flags, LPCSTR defaultChar) {
  const detail::ResolvedCodePage resolved = detail::ResolveCodePage(codePage);
  if (resolved.kind == detail::ResolvedCodePage::kNone ||
      (defaultChar != nullptr && detail::RefusesDefaultChar(resolved))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!detail::EncodeFlagsAllowed(resolved, flags)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  switch (resolved.kind) {
    case detail::ResolvedCodePage::kTable:
      return std::make_unique<detail::TableEncoder>(*resolved.table, flags, defaultChar);
    case detail::ResolvedCodePage::kUtf8:
      return std::make_unique<detail::Utf8Encoder>(flags);
    default:
      return detail::MakeStreamEncoder(resolved.number, flags, defaultChar);
  }
}

}  // namespace quornel::platform
