// quornel._quornel: the engine for Python. Text comes in as Python's own
// str (a str of the BMP is UTF-16 already and is read where it lies), bytes
// as any buffer; the work runs without the GIL, the plug-in called by one
// thread at a time. The pure-Python layer (quornel/__init__.py) checks the
// arguments' types and names, and shapes the results.
#include <nanobind/nanobind.h>
#include <nanobind/stl/optional.h>
#include <nanobind/stl/string.h>
#include <nanobind/stl/vector.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/check/check_report.h"
#include "engine/check/check_rules.h"
#include "engine/codec/encoding_names.h"
#include "engine/codec/text_convert.h"
#include "engine/codec/utf16_units.h"
#include "engine/filters/filter_text.h"
#include "engine/filters/lookalikes.h"
#include "engine/filters/plugin_host.h"
#include "engine/filters/plugin_settings.h"
#include "engine/guess/encoding_guess.h"
#include "engine/repair/mojibake_repair.h"
#include "engine/repair/name_reading.h"
#include "engine/repair/zip_names.h"
#include "engine/text/columns.h"
#include "engine/text/messages.h"

namespace nb = nanobind;
using namespace nb::literals;
namespace en = quornel::engine;

namespace {

// ---- The plug-in, loaded once ----------------------------------------------

struct Engine {
  en::PluginHost plugin;
  // The plug-in and the rules built from it are used by one thread at a
  // time; a call waits for it without the GIL.
  std::mutex mutex;
  std::unique_ptr<en::Lookalikes> lookalikes;
  std::unique_ptr<en::TextFilter> filter;
  // Results written here, their storage kept from call to call (its pages
  // are there already) and used under the mutex until they are Python's.
  std::u16string applied;
  std::u16string decoded;
  std::string encoded;
  std::map<std::pair<std::vector<std::string>, std::uint32_t>, std::unique_ptr<en::CheckRules>> rules;
};

Engine* engine = nullptr;

Engine& Loaded() {
  if (engine == nullptr) throw std::runtime_error("quornel: the plug-in is not loaded");
  return *engine;
}

void Load(const std::string& directory) {
  if (engine != nullptr) return;
  // The module's copy of the platform layer and the plug-in's read the
  // same settings, set before the plug-in is loaded.
  en::UseAnsiCodePage(std::nullopt);
  en::UseMimeDatabaseIn({directory});
  auto loaded = std::make_unique<Engine>();
  std::string error;
  if (!loaded->plugin.Load(directory + "/Quornel.so", error)) throw nb::import_error(error.c_str());
  loaded->lookalikes = std::make_unique<en::Lookalikes>(loaded->plugin);
  loaded->filter = std::make_unique<en::TextFilter>(loaded->plugin);
  engine = loaded.release();  // lives as long as the process: the plug-in may be in use at exit
}

// ---- Python's errors -------------------------------------------------------

[[noreturn]] void RaiseEncodeError(const std::string& encoding, nb::handle text, Py_ssize_t start,
                                   Py_ssize_t end, const std::string& reason) {
  PyObject* exc = PyObject_CallFunction(PyExc_UnicodeEncodeError, "sOnns", encoding.c_str(), text.ptr(),
                                        start, end, reason.c_str());
  if (exc != nullptr) {
    PyErr_SetObject(PyExc_UnicodeEncodeError, exc);
    Py_DECREF(exc);
  }
  throw nb::python_error();
}

[[noreturn]] void RaiseDecodeError(const std::string& encoding, std::string_view bytes, Py_ssize_t start,
                                   Py_ssize_t end, const std::string& reason) {
  const nb::bytes object(bytes.data(), bytes.size());
  PyObject* exc = PyObject_CallFunction(PyExc_UnicodeDecodeError, "sOnns", encoding.c_str(), object.ptr(), start, end,
                                        reason.c_str());
  if (exc != nullptr) {
    PyErr_SetObject(PyExc_UnicodeDecodeError, exc);
    Py_DECREF(exc);
  }
  throw nb::python_error();
}

[[noreturn]] void RaiseLookup(const std::string& message) {
  PyErr_SetString(PyExc_LookupError, message.c_str());
  throw nb::python_error();
}

// ---- str to UTF-16 and back ------------------------------------------------

bool IsSurrogate(Py_UCS4 c) { return c >= 0xD800 && c <= 0xDFFF; }

// A str as UTF-16: a str of the BMP (kind 2) is read where it lies, others
// are widened. A surrogate code point (from surrogateescape) stands alone
// in a str, but beside another in UTF-16 it could read as a pair: where
// the first one is is kept, for the caller to refuse or to deal with.
class Utf16Text {
 public:
  explicit Utf16Text(nb::handle str) : str_(str) {
    kind_ = PyUnicode_KIND(str.ptr());
    data_ = PyUnicode_DATA(str.ptr());
    length_ = PyUnicode_GET_LENGTH(str.ptr());
  }

  // Touches no Python object's state: runs without the GIL (the str is
  // immutable and its caller holds it).
  void Convert() {
    if (kind_ == PyUnicode_1BYTE_KIND) {
      const auto* p = static_cast<const Py_UCS1*>(data_);
      widened_.resize(static_cast<std::size_t>(length_));
      char16_t* d = widened_.data();
      for (Py_ssize_t i = 0; i < length_; ++i) d[i] = p[i];
      view_ = widened_;
      return;
    }
    if (kind_ == PyUnicode_2BYTE_KIND) {
      const auto* p = static_cast<const char16_t*>(data_);
      view_ = std::u16string_view(p, static_cast<std::size_t>(length_));
      if (en::detail::HasSurrogate(view_)) {
        for (Py_ssize_t i = 0; i < length_; ++i) {
          if (IsSurrogate(p[i])) {
            surrogate_ = i;
            break;
          }
        }
      }
      return;
    }
    const auto* p = static_cast<const Py_UCS4*>(data_);
    widened_.reserve(static_cast<std::size_t>(length_) + 16);
    for (Py_ssize_t i = 0; i < length_; ++i) {
      const Py_UCS4 c = p[i];
      if (c >= 0x10000) {
        widened_.push_back(static_cast<char16_t>(0xD7C0 + (c >> 10)));
        widened_.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
      } else {
        if (IsSurrogate(c) && surrogate_ < 0) surrogate_ = i;
        widened_.push_back(static_cast<char16_t>(c));
      }
    }
    view_ = widened_;
  }

  [[nodiscard]] std::u16string_view View() const { return view_; }
  [[nodiscard]] Py_ssize_t FirstSurrogate() const { return surrogate_; }
  [[nodiscard]] bool HasAstral() const { return kind_ == PyUnicode_4BYTE_KIND; }

  // The code point index of unit `unit` of the view.
  [[nodiscard]] Py_ssize_t CodePointAt(std::size_t unit) const {
    if (kind_ != PyUnicode_4BYTE_KIND) return static_cast<Py_ssize_t>(unit);
    Py_ssize_t pairs = 0;
    for (std::size_t i = 1; i < unit && i < view_.size(); ++i) {
      pairs += view_[i] >= 0xDC00 && view_[i] <= 0xDFFF && view_[i - 1] >= 0xD800 && view_[i - 1] <= 0xDBFF;
    }
    return static_cast<Py_ssize_t>(unit) - pairs;
  }

  // Refuses a surrogate code point, as Python's UTF-16 codec does.
  void RefuseSurrogates() const {
    if (surrogate_ >= 0) RaiseEncodeError("utf-16", str_, surrogate_, surrogate_ + 1, "surrogates not allowed");
  }

  // Whether `units` are the str's own.
  [[nodiscard]] bool Same(std::u16string_view units) const { return units == view_; }

 private:
  nb::handle str_;
  int kind_ = PyUnicode_4BYTE_KIND;
  const void* data_ = nullptr;
  Py_ssize_t length_ = 0;
  std::u16string widened_;
  std::u16string_view view_;
  Py_ssize_t surrogate_ = -1;
};

nb::str ToStr(std::u16string_view units) {
  if (!en::detail::HasSurrogate(units)) {
    // UTF-16 without surrogates is Python's own two-byte form.
    PyObject* s = PyUnicode_FromKindAndData(PyUnicode_2BYTE_KIND, units.data(), static_cast<Py_ssize_t>(units.size()));
    if (s == nullptr) throw nb::python_error();
    return nb::steal<nb::str>(s);
  }
  int order = std::endian::native == std::endian::little ? -1 : 1;
  PyObject* s = PyUnicode_DecodeUTF16(reinterpret_cast<const char*>(units.data()),
                                      static_cast<Py_ssize_t>(units.size() * 2), "surrogatepass", &order);
  if (s == nullptr) throw nb::python_error();
  return nb::steal<nb::str>(s);
}

nb::str ToStr(std::u32string_view points) {
  PyObject* s = PyUnicode_FromKindAndData(PyUnicode_4BYTE_KIND, points.data(), static_cast<Py_ssize_t>(points.size()));
  if (s == nullptr) throw nb::python_error();
  return nb::steal<nb::str>(s);
}

nb::bytes ToBytes(std::string_view bytes) { return nb::bytes(bytes.data(), bytes.size()); }

// Whether every byte is below 80, eight at a time.
bool IsAscii(std::string_view bytes) {
  std::uint64_t seen = 0;
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    seen |= word;
  }
  for (; i < bytes.size(); ++i) seen |= static_cast<unsigned char>(bytes[i]);
  return (seen & 0x8080808080808080ull) == 0;
}

// A buffer's bytes, held while it lives.
class Bytes {
 public:
  explicit Bytes(nb::handle object) {
    if (PyObject_GetBuffer(object.ptr(), &view_, PyBUF_SIMPLE) != 0) throw nb::python_error();
  }
  ~Bytes() { PyBuffer_Release(&view_); }
  Bytes(const Bytes&) = delete;
  Bytes& operator=(const Bytes&) = delete;
  [[nodiscard]] std::string_view View() const {
    return {static_cast<const char*>(view_.buf), static_cast<std::size_t>(view_.len)};
  }

 private:
  Py_buffer view_{};
};

// ---- Names -----------------------------------------------------------------

en::NamedEncoding Resolve(const std::string& name, en::Direction direction) {
  std::string error;
  const std::optional<en::NamedEncoding> named = en::ResolveEncodingName(name, direction, error);
  if (!named) RaiseLookup(error);
  return *named;
}

en::EncodeErrors EncodeErrorsOf(const std::string& errors) {
  const auto parsed = en::ParseEncodeErrors(errors);
  if (!parsed) {
    throw nb::value_error(("unknown errors '" + errors +
                           "' (strict, best-fit, lookalike, replace or ignore)").c_str());
  }
  return *parsed;
}

en::DecodeErrors DecodeErrorsOf(const std::string& errors) {
  const auto parsed = en::ParseDecodeErrors(errors);
  if (!parsed) throw nb::value_error(("unknown errors '" + errors + "' (strict, replace or ignore)").c_str());
  return *parsed;
}

// ---- Filters ---------------------------------------------------------------

nb::list Filters() {
  Engine& e = Loaded();
  std::vector<en::FilterInfo> infos;
  {
    nb::gil_scoped_release released;
    const std::lock_guard<std::mutex> lock(e.mutex);
    infos = e.plugin.Filters();
  }
  nb::list out;
  for (std::size_t i = 0; i < infos.size(); ++i) {
    out.append(nb::make_tuple(static_cast<int>(i), i < kFilterCount ? en::kShortNames[i] : "",
                              ToStr(infos[i].name), ToStr(infos[i].description)));
  }
  return out;
}

// What filter `filter` makes of `text`; ApplyCall below has checked both.
nb::object Apply(int filter, nb::handle text) {
  Engine& e = Loaded();
  Utf16Text source(text);
  std::string error;
  bool ok = false;
  bool unchanged = false;
  // The result is written into a buffer kept from call to call (its pages
  // are there already), held until it is a str: the mutex is only ever
  // waited for without the GIL, so taking the GIL back while holding it
  // cannot deadlock.
  std::unique_lock<std::mutex> lock(e.mutex, std::defer_lock);
  {
    nb::gil_scoped_release released;
    source.Convert();
    if (source.FirstSurrogate() < 0) {
      lock.lock();
      e.applied.clear();
      ok = e.filter->Filter(filter, source.View(), e.applied, unchanged, error);
    }
  }
  source.RefuseSurrogates();
  if (!ok) throw std::runtime_error("quornel: " + error);
  // Text the filter leaves alone comes back as the same object.
  if (unchanged || source.Same(e.applied)) return nb::borrow(text);
  nb::str result = ToStr(e.applied);
  if (e.applied.capacity() > (std::size_t{1} << 27)) std::u16string().swap(e.applied);
  return result;
}

// apply, as Python calls it: a function of CPython's own calling
// convention, so a call costs what a call of unicodedata.normalize costs,
// and text that NFC or NFD cannot change (ASCII) comes back at once.
PyObject* filterIndexes = nullptr;  // {0: 0, "0": 0, "cp932": 0, ...}

constexpr const char* kApplyDoc =
    "apply(filter, text)\n--\n\n"
    "What filter ``filter`` (an index 0-8 or a short name such as ``\"cp932\"``,\n"
    "``\"jisx0208\"``, ``\"nfc\"``) makes of ``text``.\n\n"
    "Text the filter leaves unchanged comes back as the same object. Raises\n"
    "ValueError for filter 9 (it asks a person) and for an unknown filter,\n"
    "TypeError for arguments of the wrong type, UnicodeEncodeError for a\n"
    "surrogate code point (which UTF-16, the filters' text, cannot carry alone).";

// The names and numbers of NFC and NFD as a caller most often passes them
// (interned literals, cached small ints), for the first look.
PyObject* normalizing[4] = {};

PyObject* ApplyCall(PyObject*, PyObject* const* args, Py_ssize_t count, PyObject* keywords) {
  if (count == 2 && keywords == nullptr && PyUnicode_CheckExact(args[1]) && PyUnicode_IS_ASCII(args[1])) {
    for (PyObject* name : normalizing) {
      if (args[0] == name) {
        Py_INCREF(args[1]);
        return args[1];  // ASCII is in both forms already
      }
    }
  }
  PyObject* given[2] = {nullptr, nullptr};
  static const char* const names[2] = {"filter", "text"};
  if (count > 2) {
    PyErr_Format(PyExc_TypeError, "apply() takes 2 arguments (%zd given)", count);
    return nullptr;
  }
  for (Py_ssize_t k = 0; k < count; ++k) given[k] = args[k];
  const Py_ssize_t named = keywords != nullptr ? PyTuple_GET_SIZE(keywords) : 0;
  for (Py_ssize_t k = 0; k < named; ++k) {
    PyObject* name = PyTuple_GET_ITEM(keywords, k);
    int slot = -1;
    for (int j = 0; j < 2; ++j) {
      if (PyUnicode_CompareWithASCIIString(name, names[j]) == 0) slot = j;
    }
    if (slot < 0 || given[slot] != nullptr) {
      PyErr_Format(PyExc_TypeError, "apply() got an unexpected or repeated argument '%U'", name);
      return nullptr;
    }
    given[slot] = args[count + k];
  }
  for (int j = 0; j < 2; ++j) {
    if (given[j] == nullptr) {
      PyErr_Format(PyExc_TypeError, "apply() missing required argument '%s'", names[j]);
      return nullptr;
    }
  }
  PyObject* filter = given[0];
  PyObject* text = given[1];
  if (PyBool_Check(filter) || !(PyLong_Check(filter) || PyUnicode_Check(filter))) {
    PyErr_Format(PyExc_TypeError, "apply() argument 'filter' must be str or int, not %s", Py_TYPE(filter)->tp_name);
    return nullptr;
  }
  PyObject* found = PyDict_GetItemWithError(filterIndexes, filter);
  if (found == nullptr) {
    if (PyErr_Occurred() == nullptr) {
      std::string known;
      for (int i = 0; i < 9; ++i) known += (i != 0 ? ", " : "") + std::to_string(i) + " " + en::kShortNames[i];
      PyErr_Format(PyExc_ValueError, "unknown filter %R (known: %s)", filter, known.c_str());
    }
    return nullptr;
  }
  const long index = PyLong_AsLong(found);
  if (index == 9) {
    PyErr_SetString(PyExc_ValueError,
                    "filter 9 (sjis-replace) asks a person what to write for each character; it cannot run "
                    "here (encode with errors='lookalike' instead)");
    return nullptr;
  }
  if (!PyUnicode_Check(text)) {
    PyErr_Format(PyExc_TypeError, "apply() argument 'text' must be str, not %s", Py_TYPE(text)->tp_name);
    return nullptr;
  }
  if (en::TextFilter::LeavesAllBelow(static_cast<int>(index), PyUnicode_MAX_CHAR_VALUE(text) + 1)) {
    Py_INCREF(text);
    return text;
  }
  try {
    return Apply(static_cast<int>(index), nb::handle(text)).release().ptr();
  } catch (nb::python_error& e) {
    e.restore();
  } catch (const std::exception& e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
  }
  return nullptr;
}

PyMethodDef applyMethod = {"apply", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&ApplyCall)),
                           METH_FASTCALL | METH_KEYWORDS, kApplyDoc};

void AddApply(nb::module_& m) {
  nb::dict indexes;
  for (int i = 0; i < static_cast<int>(kFilterCount); ++i) {
    indexes[nb::int_(i)] = nb::int_(i);
    indexes[nb::str(std::to_string(i).c_str())] = nb::int_(i);
    indexes[nb::str(en::kShortNames[i])] = nb::int_(i);
  }
  filterIndexes = indexes.release().ptr();
  normalizing[0] = PyUnicode_InternFromString("nfc");
  normalizing[1] = PyUnicode_InternFromString("nfd");
  normalizing[2] = PyLong_FromLong(6);
  normalizing[3] = PyLong_FromLong(7);
  PyObject* function = PyCFunction_NewEx(&applyMethod, nullptr, m.attr("__name__").ptr());
  if (function == nullptr || PyModule_AddObject(m.ptr(), "apply", function) != 0) throw nb::python_error();
}

// ---- Encoding --------------------------------------------------------------

// The pieces of a str between its surrogate code points, and those alone:
// each goes to the encoder on its own, so that no two surrogates pair up.
// In a str of the astral planes a pair is one code point; one that is no
// pair is a surrogate code point.
template <class Piece>
bool ForEachPiece(std::u16string_view units, bool astral, Piece piece) {
  if (units.empty()) return piece(std::size_t{0}, units);
  return en::detail::ForEachPieceBetweenLoneSurrogates(units, astral, piece);
}

en::LookalikeSource LookalikesOf(Engine& e) {
  // Our code pages are Windows': toward CP932.
  return [&e](std::u16string_view character) { return e.lookalikes->For(character, en::Lookalikes::kTowardCp932); };
}

// An encoder of Python's codec machinery (and of encode), kept from chunk
// to chunk: a stateful code page goes on where the last chunk left it.
class PyEncoder {
 public:
  PyEncoder(const std::string& encoding, const std::string& errors)
      : name_(encoding), named_(Resolve(encoding, en::Direction::kOutput)), errors_(EncodeErrorsOf(errors)) {
    Reset();
  }

  void Reset() {
    Engine& e = Loaded();
    encoder_ = std::make_unique<en::TextEncoder>(named_, errors_, LookalikesOf(e));
  }

  // The bytes of `text` up to the first character that cannot be written
  // (strict), and that character's place in code points with the reason,
  // or None; the encoder then stands after the bytes given.
  nb::tuple EncodePartial(nb::handle text, bool final) {
    Engine& e = Loaded();
    Utf16Text source(text);
    en::CodecFault fault;
    std::size_t faultAt = 0;  // the failing piece's first unit
    bool ok = true;
    // The look-alikes ask the plug-in; the result goes to the kept buffer.
    std::unique_lock<std::mutex> lock(e.mutex, std::defer_lock);
    std::string& out = e.encoded;
    {
      nb::gil_scoped_release released;
      source.Convert();
      lock.lock();
      out.clear();
      // A text without surrogate code points goes in one call, the last
      // when it is.
      const bool whole = source.FirstSurrogate() < 0;
      if (whole) {
        ok = encoder_->Encode(source.View(), final, out, fault);
        if (!ok) {
          en::CodecFault ignored;
          (void)encoder_->Encode(source.View().substr(0, fault.start), false, out, ignored);
        }
      }
      if (!whole) ok = ForEachPiece(source.View(), source.HasAstral(), [&](std::size_t at, std::u16string_view piece) {
        if (encoder_->Encode(piece, false, out, fault)) return true;
        // A failure writes nothing of its piece: what came before the
        // fault goes now (it is carried, or it would have failed first).
        faultAt = at;
        en::CodecFault ignored;
        (void)encoder_->Encode(piece.substr(0, fault.start), false, out, ignored);
        return false;
      });
      if (ok && final && !whole) {
        faultAt = source.View().size();
        ok = encoder_->Encode({}, true, out, fault);
        if (!ok) fault.start = fault.end = 0;
      }
    }
    if (ok) {
      nb::bytes result = ToBytes(out);
      if (out.capacity() > (std::size_t{1} << 28)) std::string().swap(out);
      return nb::make_tuple(result, nb::none());
    }
    const Py_ssize_t length = PyUnicode_GET_LENGTH(text.ptr());
    const Py_ssize_t start = std::min(source.CodePointAt(faultAt + fault.start), length);
    const Py_ssize_t end = std::min(std::max(source.CodePointAt(faultAt + fault.end), start + 1), length);
    return nb::make_tuple(ToBytes(out), nb::make_tuple(start, end, fault.reason));
  }

  nb::bytes Encode(nb::handle text, bool final) {
    nb::tuple result = EncodePartial(text, final);
    if (!result[1].is_none()) {
      nb::tuple fault = nb::borrow<nb::tuple>(result[1]);
      RaiseEncodeError(name_, text, nb::cast<Py_ssize_t>(fault[0]), nb::cast<Py_ssize_t>(fault[1]),
                       nb::cast<std::string>(fault[2]));
    }
    return nb::borrow<nb::bytes>(result[0]);
  }

 private:
  std::string name_;
  en::NamedEncoding named_;
  en::EncodeErrors errors_;
  std::unique_ptr<en::TextEncoder> encoder_;
};

class PyDecoder {
 public:
  PyDecoder(const std::string& encoding, const std::string& errors)
      : name_(encoding), named_(Resolve(encoding, en::Direction::kInput)), errors_(DecodeErrorsOf(errors)) {
    Reset();
  }

  void Reset() {
    decoder_ = std::make_unique<en::TextDecoder>(named_, errors_);
    asciiAsItself_ = decoder_->ReadsAsciiAsItself();
    fresh_ = true;
  }

  // The text up to the first failure (strict), and the failure as
  // (bytes, start, end, reason): the bytes it lies in, counted from a few
  // bytes before this call's; or None.
  nb::tuple DecodePartial(nb::handle data, bool final) {
    fresh_ = false;
    const Bytes bytes(data);
    return Finish(bytes.View(), final, false, 0);
  }

  // After a failure: reading goes on at `offset` of the failure's bytes.
  nb::tuple Resume(std::size_t offset, bool final) {
    fresh_ = false;
    return Finish({}, final, true, offset);
  }

  nb::str Decode(nb::handle data, bool final) {
    if (final && fresh_ && asciiAsItself_) {
      // Bytes all below 80 are their own text here: Python reads them.
      const Bytes bytes(data);
      const std::string_view view = bytes.View();
      bool ascii = true;
      {
        nb::gil_scoped_release released;
        ascii = IsAscii(view);
      }
      if (ascii) {
        PyObject* text = PyUnicode_DecodeASCII(view.data(), static_cast<Py_ssize_t>(view.size()), "strict");
        if (text == nullptr) throw nb::python_error();
        return nb::steal<nb::str>(text);
      }
    }
    if (final && fresh_) {
      // A whole input from a code page, decoded straight into the str it
      // becomes (two bytes a character, its length cut afterwards), where
      // nothing asks for another form: no surrogate, not all below 100.
      const Bytes bytes(data);
      const std::string_view view = bytes.View();
      const auto size = static_cast<Py_ssize_t>(view.size());
      PyObject* text = view.empty() ? nullptr : PyUnicode_New(size, 0xFFFF);
      if (text != nullptr) {
        auto* units = static_cast<char16_t*>(PyUnicode_DATA(text));
        std::optional<std::size_t> written;
        bool plain = false;
        {
          nb::gil_scoped_release released;
          written = decoder_->DecodeWholeInto(view, units);
          if (written) {
            const std::u16string_view decoded(units, *written);
            plain = !en::detail::HasSurrogate(decoded) &&
                    std::any_of(decoded.begin(), decoded.end(), [](char16_t u) { return u > 0xFF; });
          }
        }
        if (written && plain && PyUnicode_Resize(&text, static_cast<Py_ssize_t>(*written)) == 0) {
          return nb::steal<nb::str>(text);
        }
        if (written && !plain) {
          nb::str result = ToStr(std::u16string_view(units, *written));
          Py_DECREF(text);
          return result;
        }
        Py_XDECREF(text);
        PyErr_Clear();
      } else {
        PyErr_Clear();
      }
    }
    fresh_ = false;
    nb::tuple result = DecodePartial(data, final);
    if (!result[1].is_none()) {
      nb::tuple fault = nb::borrow<nb::tuple>(result[1]);
      const nb::bytes window = nb::borrow<nb::bytes>(fault[0]);
      Reset();  // a decoder that failed starts afresh if it is used again
      RaiseDecodeError(name_, std::string_view(window.c_str(), window.size()), nb::cast<Py_ssize_t>(fault[1]),
                       nb::cast<Py_ssize_t>(fault[2]), nb::cast<std::string>(fault[3]));
    }
    return nb::borrow<nb::str>(result[0]);
  }

 private:
  nb::tuple Finish(std::string_view bytes, bool final, bool resume, std::size_t offset) {
    Engine& e = Loaded();
    en::CodecFault fault;
    bool ok = false;
    std::unique_lock<std::mutex> lock(e.mutex, std::defer_lock);
    std::u16string& out = e.decoded;
    {
      nb::gil_scoped_release released;
      lock.lock();
      out.clear();
      ok = resume ? decoder_->Resume(offset, final, out, fault) : decoder_->Decode(bytes, final, out, fault);
    }
    if (ok) {
      nb::str result = ToStr(out);
      if (out.capacity() > (std::size_t{1} << 27)) std::u16string().swap(out);
      return nb::make_tuple(result, nb::none());
    }
    return nb::make_tuple(ToStr(out), nb::make_tuple(ToBytes(decoder_->Window()), fault.start, fault.end, fault.reason));
  }

  std::string name_;
  en::NamedEncoding named_;
  en::DecodeErrors errors_;
  std::unique_ptr<en::TextDecoder> decoder_;
  bool asciiAsItself_ = false;
  bool fresh_ = true;  // nothing decoded yet
};

nb::bytes Encode(nb::handle text, const std::string& encoding, const std::string& errors) {
  PyEncoder encoder(encoding, errors);
  return encoder.Encode(text, true);
}

nb::str Decode(nb::handle data, const std::string& encoding, const std::string& errors) {
  PyDecoder decoder(encoding, errors);
  return decoder.Decode(data, true);
}

// ---- Guess -----------------------------------------------------------------

std::optional<std::string> PythonName(en::Guessed g) {
  const std::optional<std::string_view> name = en::DecodableName(g);
  return name ? std::optional<std::string>(*name) : std::nullopt;
}

// The names as Python objects, made once.
nb::object GuessName(std::optional<std::string> name) {
  static std::map<std::string, nb::object>* made = new std::map<std::string, nb::object>();
  if (!name) return nb::none();
  auto [at, inserted] = made->try_emplace(*name);
  if (inserted) at->second = nb::str(name->c_str());
  return at->second;
}

// Inputs this short are guessed without letting the GIL go: taking it back
// would cost more than the guess.
constexpr std::size_t kGuessWithGil = 1 << 16;

nb::tuple Guess(nb::handle data) {
  const Bytes bytes(data);
  en::EncodingGuess guess;
  if (bytes.View().size() < kGuessWithGil) {
    guess = en::GuessEncoding(bytes.View());
  } else {
    nb::gil_scoped_release released;
    guess = en::GuessEncoding(bytes.View());
  }
  return nb::make_tuple(GuessName(PythonName(guess.encoding)),
                        GuessName(guess.Ambiguous() ? PythonName(guess.runnerUp) : std::nullopt),
                        guess.undecidedBytes);
}

// ---- Check -----------------------------------------------------------------

// The rules of that name and code page, made once; null with `error` set
// when they cannot be made.
const en::CheckRules* CachedRules(Engine& e, const std::vector<std::string>& rules, std::uint32_t codePage,
                                  std::string& error) {
  const std::lock_guard<std::mutex> lock(e.mutex);
  auto& slot = e.rules[{rules, codePage}];
  if (slot == nullptr) slot = en::CheckRules::Make(rules, e.plugin, codePage, error);
  const en::CheckRules* built = slot.get();
  if (built == nullptr) e.rules.erase({rules, codePage});
  return built;
}

// Scans `source` with the rules of those names (the default ones for none)
// and code page, without the GIL, and gives `use` the text, its findings and
// the rules. A text with a lone surrogate, and rules that cannot be made,
// are refused (TypeError, ValueError).
template <class Use>
void ScanText(Utf16Text& source, std::vector<std::string> rules, std::uint32_t codePage, Use use) {
  Engine& e = Loaded();
  if (rules.empty()) rules = en::DefaultCheckRules();
  std::string error;
  bool made = true;
  {
    nb::gil_scoped_release released;
    source.Convert();
    if (source.FirstSurrogate() < 0) {
      const en::CheckRules* built = CachedRules(e, rules, codePage, error);
      if (built != nullptr) {
        std::vector<en::CheckFinding> findings;
        built->Scan(source.View(), findings);
        use(source.View(), findings, *built);
      } else {
        made = false;
      }
    }
  }
  source.RefuseSurrogates();
  if (!made) throw nb::value_error(error.c_str());
}

// The language of the messages: a locale name or tag ("ja", "ja_JP.UTF-8",
// "en"), or "" for the one the environment asks for, as gettext reads it.
en::Language MessageLanguage(const std::string& language) {
  if (!language.empty()) return en::LanguageOfLocale(language);
  return en::LanguageOfThisProcess();
}

nb::list Check(nb::handle text, std::vector<std::string> rules, std::uint32_t codePage, const std::string& language) {
  const en::Language messages = MessageLanguage(language);
  Utf16Text source(text);
  std::vector<en::LocatedFinding> located;
  ScanText(source, std::move(rules), codePage,
           [&](std::u16string_view view, const std::vector<en::CheckFinding>& findings, const en::CheckRules& built) {
             located = en::Locate(view, findings, built.Names());
           });
  nb::list out;
  for (const en::LocatedFinding& f : located) {
    out.append(nb::make_tuple(f.line, f.column, f.endColumn, f.rule, ToStr(f.found),
                              f.replacement ? nb::object(ToStr(*f.replacement)) : nb::none(),
                              en::Describe(f, codePage, messages)));
  }
  return out;
}

// `text` with every place's proposal written, as `quornel check --fix`
// writes it: at each place the proposal of the rule whose fix ranks first.
nb::object Fix(nb::handle text, std::vector<std::string> rules, std::uint32_t codePage) {
  Utf16Text source(text);
  std::u16string fixed;
  std::size_t written = 0;
  ScanText(source, std::move(rules), codePage,
           [&](std::u16string_view view, const std::vector<en::CheckFinding>& findings, const en::CheckRules& built) {
             std::size_t at = 0;
             for (const en::FindingPlace& place : en::GroupByPlace(findings, built.Names())) {
               const en::CheckFinding& speaker = findings[place.speaker];
               if (!speaker.replacement || speaker.begin < at) continue;
               fixed.append(view.substr(at, speaker.begin - at));
               fixed += *speaker.replacement;
               at = speaker.end;
               ++written;
             }
             fixed.append(view.substr(at));
           });
  if (written == 0) return nb::borrow(text);
  return ToStr(fixed);
}

// ---- Columns ---------------------------------------------------------------

std::int64_t Width(nb::handle text) {
  Utf16Text source(text);
  std::int64_t columns = 0;
  {
    nb::gil_scoped_release released;
    source.Convert();
    if (source.FirstSurrogate() < 0) columns = en::Columns(source.View());
  }
  source.RefuseSurrogates();
  return columns;
}

nb::object Truncate(nb::handle text, std::int64_t columns) {
  Utf16Text source(text);
  std::size_t units = 0;
  {
    nb::gil_scoped_release released;
    source.Convert();
    if (source.FirstSurrogate() < 0) units = en::FittingPrefix(source.View(), columns);
  }
  source.RefuseSurrogates();
  if (units == source.View().size()) return nb::borrow(text);
  return ToStr(source.View().substr(0, units));
}

nb::list Lookalikes(nb::handle character, bool towardJis) {
  Engine& e = Loaded();
  Utf16Text source(character);
  source.Convert();
  source.RefuseSurrogates();
  std::vector<std::u16string> found;
  {
    nb::gil_scoped_release released;
    const std::lock_guard<std::mutex> lock(e.mutex);
    found = e.lookalikes->For(source.View(), towardJis ? std::span<const int>(en::Lookalikes::kTowardJis)
                                                       : std::span<const int>(en::Lookalikes::kTowardCp932));
  }
  nb::list out;
  for (const std::u16string& f : found) out.append(ToStr(f));
  return out;
}

// ---- Repair ----------------------------------------------------------------

// The code point index of each unit in `units` (ascending) of `view`, a
// text whose surrogates all stand in pairs: a unit's index less the low
// halves before it.
std::vector<Py_ssize_t> CodePointsAt(std::u16string_view view, const std::vector<std::size_t>& units) {
  std::vector<Py_ssize_t> out;
  out.reserve(units.size());
  std::size_t at = 0;
  Py_ssize_t lowHalves = 0;
  for (const std::size_t unit : units) {
    for (; at < unit && at < view.size(); ++at) lowHalves += view[at] >= 0xDC00 && view[at] <= 0xDFFF;
    out.push_back(static_cast<Py_ssize_t>(unit) - lowHalves);
  }
  return out;
}

// (text, [(start, end, before, after, chain, confidence, sure)]) with the
// places in code points of the str given; text without a change comes back
// as the same object. The model is the engine's own tables, read-only: no
// lock is taken.
nb::tuple Repair(nb::handle text, double minConfidence) {
  Utf16Text source(text);
  en::repair::Repaired repaired;
  std::vector<Py_ssize_t> places;
  {
    nb::gil_scoped_release released;
    source.Convert();
    if (source.FirstSurrogate() < 0) {
      en::repair::RepairOptions options;
      options.minConfidence = minConfidence;
      repaired = en::repair::RepairText(source.View(), options);
      if (source.HasAstral()) {
        std::vector<std::size_t> units;
        for (const en::repair::Change& change : repaired.changes) {
          units.push_back(change.start);
          units.push_back(change.end);
        }
        places = CodePointsAt(source.View(), units);
      }
    }
  }
  source.RefuseSurrogates();
  if (repaired.changes.empty()) return nb::make_tuple(nb::borrow(text), nb::list());
  nb::list changes;
  for (std::size_t k = 0; k < repaired.changes.size(); ++k) {
    const en::repair::Change& change = repaired.changes[k];
    const Py_ssize_t start = places.empty() ? static_cast<Py_ssize_t>(change.start) : places[2 * k];
    const Py_ssize_t end = places.empty() ? static_cast<Py_ssize_t>(change.end) : places[2 * k + 1];
    changes.append(nb::make_tuple(start, end, ToStr(change.before), ToStr(change.after), change.chain,
                                  change.confidence, change.Sure()));
  }
  return nb::make_tuple(ToStr(repaired.text), changes);
}

bool MayBeGarbled(nb::handle text) {
  Utf16Text source(text);
  bool garbled = false;
  {
    nb::gil_scoped_release released;
    source.Convert();
    if (source.FirstSurrogate() < 0) garbled = en::repair::MayBeGarbled(source.View());
  }
  source.RefuseSurrogates();
  return garbled;
}

// (archive, [(before, after, how)]); ValueError with the engine's words for
// an archive it cannot read or rewrite.
nb::tuple RepairZip(nb::handle data) {
  const Bytes bytes(data);
  std::string archive;
  std::vector<en::repair::ZipNameChange> changes;
  std::string error;
  bool ok = false;
  {
    nb::gil_scoped_release released;
    ok = en::repair::RepairZipNames(
        bytes.View(), [](std::string_view raw) { return en::repair::ReadStoredName(raw); }, archive, changes,
        error);
  }
  if (!ok) throw nb::value_error(error.c_str());
  nb::list listed;
  for (const en::repair::ZipNameChange& change : changes) {
    listed.append(nb::make_tuple(ToBytes(change.before), nb::str(change.after.data(), change.after.size()),
                                 nb::str(change.how.data(), change.how.size())));
  }
  return nb::make_tuple(ToBytes(archive), listed);
}

}  // namespace

NB_MODULE(_quornel, m) {
  m.doc() = "The compiled engine of quornel; use the quornel package.";
  m.def("_load", &Load, "directory"_a);
  m.def("_filters", &Filters);
  m.def("_encode", &Encode, "text"_a, "encoding"_a, "errors"_a);
  m.def("_decode", &Decode, "data"_a, "encoding"_a, "errors"_a);
  m.def("_guess", &Guess, "data"_a);
  m.def("_check", &Check, "text"_a, "rules"_a, "codepage"_a, "language"_a);
  m.def("_check_rules", &en::CheckRuleNames);
  m.def("_width", &Width, "text"_a);
  m.def("_truncate", &Truncate, "text"_a, "columns"_a);
  m.def("_fix", &Fix, "text"_a, "rules"_a, "codepage"_a);
  m.def("_lookalikes", &Lookalikes, "character"_a, "toward_jis"_a);
  m.def("_repair", &Repair, "text"_a, "min_confidence"_a);
  m.def("_may_be_garbled", &MayBeGarbled, "text"_a);
  m.def("_repair_zip", &RepairZip, "data"_a);
  // The engine's own default, which repair() takes as its.
  m.attr("_MIN_CONFIDENCE") = en::repair::RepairOptions{}.minConfidence;
  AddApply(m);
  nb::class_<PyEncoder>(m, "_Encoder")
      .def(nb::init<const std::string&, const std::string&>(), "encoding"_a, "errors"_a)
      .def("encode", &PyEncoder::Encode, "text"_a, "final"_a)
      .def("encode_partial", &PyEncoder::EncodePartial, "text"_a, "final"_a)
      .def("reset", &PyEncoder::Reset);
  nb::class_<PyDecoder>(m, "_Decoder")
      .def(nb::init<const std::string&, const std::string&>(), "encoding"_a, "errors"_a)
      .def("decode", &PyDecoder::Decode, "data"_a, "final"_a)
      .def("decode_partial", &PyDecoder::DecodePartial, "data"_a, "final"_a)
      .def("resume", &PyDecoder::Resume, "offset"_a, "final"_a)
      .def("reset", &PyDecoder::Reset);
}
