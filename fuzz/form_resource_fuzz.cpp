// The form resource reader on arbitrary text. It either refuses the text
// with a ParseError naming a line of it, or returns a tree that, written out
// again in the designer's form, reads back as the same tree. Loading the
// text into a form refuses what the reader refuses, throws nothing but
// std::runtime_error, and on success leaves one control per declared object,
// each under the object that encloses it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "plugin/framework/dfm.h"
#include "plugin/framework/vcl.h"

namespace dfm = quornel::vcl::dfm;
namespace vcl = quornel::vcl;

namespace {

using quornel::fuzz::Check;

// --- Writing a tree out as a form resource.

void WriteString(const std::u16string& s, std::string& out) {
  if (s.empty()) {
    out += "''";
    return;
  }
  bool quoted = false;
  for (const char16_t u : s) {
    const bool plain = u >= 0x20 && u < 0x7F;
    if (plain != quoted) {
      out += '\'';
      quoted = plain;
    }
    if (!plain) {
      out += '#' + std::to_string(static_cast<unsigned>(u));
    } else {
      out += static_cast<char>(u);
      if (u == u'\'') out += '\'';
    }
  }
  if (quoted) out += '\'';
}

// Numbers are read without a sign in the exponent, so a small one is
// written out in full (exact: a double's expansion ends within 1074
// places); infinity as a number too large for it.
void WriteFloat(double v, std::string& out) {
  if (std::isinf(v)) {
    out += v < 0 ? "-1e999" : "1e999";
    return;
  }
  char buffer[1200];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  std::string text = buffer;
  if (text.find("e-") != std::string::npos) {
    std::snprintf(buffer, sizeof buffer, "%.1074f", v);
    text = buffer;
  }
  std::erase(text, '+');
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  out += text;
}

void WriteValue(const dfm::Value& v, std::string& out) {
  switch (v.kind) {
    case dfm::Value::Kind::Integer:
      out += std::to_string(v.integer);
      break;
    case dfm::Value::Kind::Float:
      WriteFloat(v.real, out);
      break;
    case dfm::Value::Kind::String:
      WriteString(v.string, out);
      break;
    case dfm::Value::Kind::Identifier:
      out += v.identifier;
      break;
    case dfm::Value::Kind::Set:
      out += '[';
      for (std::size_t i = 0; i < v.set.size(); ++i) out += (i == 0 ? "" : ", ") + v.set[i];
      out += ']';
      break;
    case dfm::Value::Kind::List:
      out += "(\n";
      for (const dfm::Value& item : v.list) {
        WriteValue(item, out);
        out += '\n';
      }
      out += ')';
      break;
  }
}

void WriteObject(const dfm::Object& object, std::string& out) {
  out += "object " + object.name + ": " + object.className + "\n";
  for (const dfm::Property& p : object.properties) {
    out += p.name + " = ";
    WriteValue(p.value, out);
    out += '\n';
  }
  for (const dfm::Object& child : object.children) WriteObject(child, out);
  out += "end\n";
}

// --- Comparing trees, lines aside.

bool Same(const dfm::Value& a, const dfm::Value& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case dfm::Value::Kind::Integer:
      return a.integer == b.integer;
    case dfm::Value::Kind::Float:
      return a.real == b.real && std::signbit(a.real) == std::signbit(b.real);
    case dfm::Value::Kind::String:
      return a.string == b.string;
    case dfm::Value::Kind::Identifier:
      return a.identifier == b.identifier;
    case dfm::Value::Kind::Set:
      return a.set == b.set;
    case dfm::Value::Kind::List:
      if (a.list.size() != b.list.size()) return false;
      for (std::size_t i = 0; i < a.list.size(); ++i) {
        if (!Same(a.list[i], b.list[i])) return false;
      }
      return true;
  }
  return false;
}

bool Same(const dfm::Object& a, const dfm::Object& b) {
  if (a.name != b.name || a.className != b.className || a.properties.size() != b.properties.size() ||
      a.children.size() != b.children.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.properties.size(); ++i) {
    if (a.properties[i].name != b.properties[i].name || !Same(a.properties[i].value, b.properties[i].value)) {
      return false;
    }
  }
  for (std::size_t i = 0; i < a.children.size(); ++i) {
    if (!Same(a.children[i], b.children[i])) return false;
  }
  return true;
}

void CheckLines(const dfm::Object& object, int lines) {
  Check(object.line >= 1 && object.line <= lines, "an object's line lies outside the text");
  for (const dfm::Property& p : object.properties) {
    Check(p.line >= object.line && p.line <= lines, "a property's line lies outside its object");
  }
  for (const dfm::Object& child : object.children) {
    Check(child.line >= object.line, "a child object starts before its parent");
    CheckLines(child, lines);
  }
}

// --- Loading into a form.

// A form with the class name and the handlers of the plug-in's dialog, so
// that its own resource loads.
class FuzzForm : public vcl::TForm {
 public:
  FuzzForm() : TForm(nullptr) {
    for (const char* name : {"ComboBoxKindChange", "ButtonOkClick", "FormCreate", "EditShiftJISChange"}) {
      PublishMethod(name, vcl::TNotifyEvent([](vcl::TComponent*) {}));
    }
    PublishMethod("FormHelp", vcl::THelpEvent([](std::uint16_t, std::intptr_t, bool&) { return true; }));
  }
  const char* ClassName() const override { return "TFormUSJ"; }
};

std::size_t CheckControls(const vcl::TForm& form, const dfm::Object& object, const vcl::TWinControl& parent) {
  std::size_t count = 0;
  for (const dfm::Object& child : object.children) {
    const auto* control = dynamic_cast<const vcl::TControl*>(form.FindComponent(child.name));
    Check(control != nullptr, "a declared object has no control");
    Check(control->Parent() == &parent, "a control is not under the object that encloses it");
    Check(control->ClassName() == child.className, "a control has another class than declared");
    count += 1;
    if (!child.children.empty()) {
      count += CheckControls(form, child, dynamic_cast<const vcl::TWinControl&>(*control));
    }
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));

  bool parsed = true;
  dfm::Object root;
  try {
    root = dfm::Parse(text);
  } catch (const dfm::ParseError& e) {
    parsed = false;
    Check(e.Line() >= 1 && e.Line() <= lines, "an error names a line outside the text");
  }
  if (parsed) {
    CheckLines(root, lines);
    std::string written;
    WriteObject(root, written);
    try {
      Check(Same(dfm::Parse(written), root), "a form written out reads back differently");
    } catch (const dfm::ParseError& e) {
      std::fprintf(stderr, "%s\n--- written as:\n%s\n", e.what(), written.c_str());
      Check(false, "a form written out does not read back");
    }
  }

  FuzzForm form;
  bool loaded = true;
  try {
    form.LoadFromResource(text);
  } catch (const std::runtime_error&) {
    loaded = false;
  }
  Check(parsed || !loaded, "a form loaded from text the reader refuses");
  if (loaded) {
    Check(form.Name() == root.name, "the form is not named as its resource");
    Check(CheckControls(form, root, form) == form.Components().size(),
          "the form holds controls its resource does not declare");
    for (vcl::TWinControl* control : vcl::TabOrderList(form)) {
      Check(control->Owner() == &form, "the tab order reaches a control of another form");
    }
  }
  return 0;
}
