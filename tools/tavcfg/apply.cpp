/*
 * Lays a JSON setup over a copy of a configuration image and lists what that changes. PlanSetup
 * parses the text, lets a Planner walk the document, then sets the password that was handed in
 * separately, and takes the finished plan. The Planner edits its own copy, so an error thrown
 * halfway leaves the caller's image untouched. Values are compared with the stored ones before
 * writing, so a setup that is already in place gives an empty change list.
 */
#include "tools/tavcfg/apply.h"

#include <nlohmann/json.hpp>

#include <set>

#include "cipher/unitPwd.h"

namespace tav::tool {

namespace {

using namespace layout;
using Json = nlohmann::json;

// Keys that `show --json` prints for the reader and that a setup may carry along unread.
const std::set<std::string> kIgnoredTop = {"file", "tag", "format"};

// How one JSON key maps to the image: field finds the place for a record number, limit counts
// stored bytes, and enciphered says whether the value passes through EncryptPwdText first.
struct TextKey {
  const char* name;
  TextField (*field)(int);
  std::size_t limit;
  bool enciphered;
};

// Record pairs these entries with the current values by position, so a change of order here must
// be made in currentValues too.
const TextKey kRecordKeys[] = {
    {"kind", KindField, kDBTextWidth, false},
    {"server", ServerField, kCredentialTextBytes, true},
    {"database", DatabaseField, kCredentialTextBytes, true},
    {"login", LoginField, kCredentialTextBytes, true},
};

// Serves one document: seen_ remembers the numbers already used, and Result moves the plan out.
class Planner {
 public:
  Planner(const std::string& setupName, const ImageBytes& image) : name_(setupName) { plan_.image = image; }

  // A missing array leaves its part of the image alone, while an unknown key is an error, so a
  // misspelt one cannot pass unnoticed.
  void Document(const Json& doc) {
    if (!doc.is_object()) Fail("", "the document must be a JSON object, as 'tavcfg show --json' prints");
    for (const auto& [key, value] : doc.items()) {
      if (key == "records") Array(value, "records", [&](const Json& r, const std::string& at) { Record(r, at); });
      else if (key == "slots") Array(value, "slots", [&](const Json& s, const std::string& at) { Slot(s, at); });
      else if (!kIgnoredTop.count(key)) Fail(key, "is not a field of a setup");
    }
  }

  // Compares with the working image, in which the document's changes are already made. The change
  // entry carries empty texts and the secret flag, so the password itself does not reach a report.
  void Password(const PasswordInput& p) {
    const TextField field = PasswordField(p.record);
    if (ReadDBRecord(p.record, plan_.image).password == p.stored) return;
    WriteTextField(plan_.image, field, EncryptPwdText(p.stored));
    plan_.changes.push_back({"record " + std::to_string(p.record) + " password", "", "", true});
  }

  SetupPlan Result() { return std::move(plan_); }

 private:
  [[noreturn]] void Fail(const std::string& at, const std::string& problem) const {
    throw ToolError(name_ + ": " + (at.empty() ? "" : at + ": ") + problem + "; nothing was written");
  }

  template <class Each>
  void Array(const Json& value, const std::string& at, Each each) {
    if (!value.is_array()) Fail(at, "must be an array");
    for (std::size_t i = 0; i < value.size(); ++i) each(value[i], at + "[" + std::to_string(i) + "]");
  }

  // Returns the 1-based number of a record or slot and refuses one that was used before in the
  // same document.
  int Index(const Json& obj, const char* key, int last, const std::string& at) {
    if (!obj.is_object()) Fail(at, "must be an object");
    if (!obj.contains(key) || !obj[key].is_number_integer()) Fail(at, std::string("needs \"") + key + "\", a number");
    // Read as long long and range-checked before narrowing; as an int, 4294967297 could turn into
    // 1 and pass.
    const auto n = obj[key].get<long long>();
    if (n < 1 || n > last) Fail(at, std::string("\"") + key + "\" must lie in 1.." + std::to_string(last));
    const int index = static_cast<int>(n);
    // The key is part of the entry, so "record1" and "slot1" do not clash.
    if (!seen_.insert(std::string(key) + std::to_string(index)).second)
      Fail(at, std::string(key) + " " + std::to_string(index) + " is given twice");
    return index;
  }

  // A text given as "key" (UTF-8) or "key_hex" (the bytes as stored); nothing when neither.
  std::optional<std::string> Text(const Json& obj, const std::string& key, std::size_t limit, const std::string& at) {
    // A null counts as not given, because show prints null beside "key_hex" when the stored bytes
    // are not GBK text.
    const bool plain = obj.contains(key) && !obj[key].is_null();
    const bool hex = obj.contains(key + "_hex");
    if (plain && hex) Fail(at, "gives both \"" + key + "\" and \"" + key + "_hex\"");
    if (plain) {
      if (!obj[key].is_string()) Fail(at + "." + key, "must be a string");
      return StorableValue(obj[key].get<std::string>(), Encoding::Utf8, limit, name_ + ": " + at + "." + key);
    }
    if (hex) {
      const Json& v = obj[key + "_hex"];
      std::optional<std::string> bytes = v.is_string() ? BytesFromHex(v.get<std::string>()) : std::nullopt;
      if (!bytes) Fail(at + "." + key + "_hex", "must be a string of hex pairs");
      // Hex bytes do not pass through StorableValue, so their length and content are checked here.
      if (bytes->size() > limit || bytes->find('\0') != std::string::npos)
        Fail(at + "." + key + "_hex", "holds more than " + std::to_string(limit) + " bytes or a zero byte");
      return bytes;
    }
    return std::nullopt;
  }

  void Change(const std::string& where, const std::string& before, const std::string& after) {
    plan_.changes.push_back({where, before, after, false});
  }

  // The number and the key names are checked before the record's first write. A password of null
  // is accepted and changes nothing, since that is how show prints one that is set but masked.
  void Record(const Json& r, const std::string& at) {
    const int record = Index(r, "record", kDBRecordCount, at);
    for (const auto& [key, value] : r.items()) {
      // "" (no password, as show prints it) is no secret; any other password is.
      if (key == "password" && !value.is_null() && value != "")
        Fail(at + ".password", "passwords are never taken from a file; give it with --password-stdin");
      const bool known = key == "record" || key == "password" || key == "password_set" ||
                         std::any_of(std::begin(kRecordKeys), std::end(kRecordKeys), [&](const TextKey& k) {
                           return key == k.name || key == std::string(k.name) + "_hex";
                         });
      if (!known) Fail(at + "." + key, "is not a field of a database record");
    }
    const DBRecordTexts current = ReadDBRecord(record, plan_.image);
    // An empty string clears a stored password, but a missing key or null keeps it. When none is
    // stored there is nothing to write or report.
    if (r.contains("password") && r["password"] == "" && !current.password.empty()) {
      WriteTextField(plan_.image, PasswordField(record), EncryptPwdText(""));
      plan_.changes.push_back({"record " + std::to_string(record) + " password", "", "", true});
    }
    const std::string* currentValues[] = {&current.kind, &current.server, &current.database, &current.login};
    for (std::size_t i = 0; i < std::size(kRecordKeys); ++i) {
      const TextKey& k = kRecordKeys[i];
      const auto value = Text(r, k.name, k.limit, at);
      // An equal value is skipped because enciphering it again could replace the field's bytes
      // with another form of the same text.
      if (!value || *value == *currentValues[i]) continue;
      WriteTextField(plan_.image, k.field(record), k.enciphered ? EncryptPwdText(*value) : *value);
      Change("record " + std::to_string(record) + " " + k.name, *currentValues[i], *value);
    }
  }

  // "device" is accepted because show prints it, but its value is not used.
  void Slot(const Json& s, const std::string& at) {
    const int slot = Index(s, "slot", kDriverSlotCount, at);
    for (const auto& [key, value] : s.items())
      if (key != "slot" && key != "device" && key != "name" && key != "name_hex" && key != "enabled")
        Fail(at + "." + key, "is not a field of a driver slot");
    if (s.contains("enabled") && !s["enabled"].is_boolean()) Fail(at + ".enabled", "must be true or false");
    const DriverSlotValue current = ReadDriverSlot(slot, plan_.image);
    const std::string where = "slot " + std::to_string(slot);
    if (const auto name = Text(s, "name", kNameWidth, at); name && *name != current.name) {
      WriteTextField(plan_.image, NameField(slot), *name);
      Change(where + " name", current.name, *name);
    }
    if (s.contains("enabled") && s["enabled"].get<bool>() != current.enabled) {
      const bool on = s["enabled"].get<bool>();
      // WriteDriverSlot takes name and flag together, so the name is read back from the image;
      // this also picks up a name written just above.
      WriteDriverSlot(slot, ReadTextField(plan_.image, NameField(slot)), on, plan_.image);
      Change(where + " in use", current.enabled ? "yes" : "no", on ? "yes" : "no");
    }
  }

  std::string name_;
  SetupPlan plan_;
  std::set<std::string> seen_;
};

}  // namespace

SetupPlan PlanSetup(const std::string& document, const std::string& setupName, const ImageBytes& image,
                    const std::optional<PasswordInput>& password) {
  Json doc;
  try {
    doc = Json::parse(document);
  } catch (const Json::parse_error& e) {
    throw ToolError(setupName + ": is not JSON (" + e.what() + "); nothing was written");
  }
  Planner planner(setupName, image);
  planner.Document(doc);
  // Comes after the document, so a password given separately wins over an empty one in the setup
  // for the same record.
  if (password) planner.Password(*password);
  return planner.Result();
}

}  // namespace tav::tool
