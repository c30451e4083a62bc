// The commands of tavcfg. Each reads what it needs, checks every value before anything is
// written, and writes the file at most once, through the crash-safe save; so an error always
// leaves the file as it was.
#include "tools/tavcfg/commands.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <functional>
#include <iomanip>
#include <istream>
#include <ostream>

#include "cipher/unitPwd.h"
#include "store/unitKeyFile.h"
#include "tools/tavcfg/configFile.h"
#include "tools/tavcfg/inspect.h"
#include "tools/tavcfg/lngTemplate.h"

namespace tav::tool {

namespace {

using namespace layout;
using Json = nlohmann::ordered_json;

constexpr std::string_view kMask = "********";
// The hex-pair form carries at most 16 bytes of a value.
constexpr std::size_t kCredentialLimit = 16;

struct Context {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  Encoding encoding;
};

// ---- Values typed in ----

// A number between 1 and last, or a message naming the file.
int ParseIndex(const std::string& text, int last, const std::string& file, const char* what) {
  int value = 0;
  std::size_t used = 0;
  try {
    value = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || used == 0 || value < 1 || value > last)
    throw ToolError(file + ": there is no " + what + " \"" + text + "\"; " + what + "s are numbered 1 to " +
                    std::to_string(last));
  return value;
}

// A value for the file: converted to GBK, no control bytes, at most `limit` bytes.
std::string StorableValue(const Context& ctx, const std::string& typed, std::size_t limit, const std::string& file,
                          const std::string& what) {
  const std::string stored = FromInput(typed, ctx.encoding, file + ": " + what);
  if (std::any_of(stored.begin(), stored.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
    throw ToolError(file + ": " + what + " holds control characters, which the file is not meant to hold");
  if (stored.size() > limit)
    throw ToolError(file + ": " + what + " is " + std::to_string(stored.size()) + " bytes long in GBK; the file holds at most " +
                    std::to_string(limit) + " (nothing was written)");
  return stored;
}

// One line of standard input, without its line break.
bool ReadInputLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// `what` names the value, and the file when there is one.
std::string RequireInputLine(const Context& ctx, const std::string& what) {
  std::string line;
  if (!ReadInputLine(ctx.in, line)) throw ToolError(what + ": none on standard input");
  return line;
}

// A file that the record and slot commands may edit in place.
ImageBytes ReadEditableFile(const std::string& file) {
  ImageBytes image = ReadConfigFile(file);
  if (IsOlderFormat(image))
    throw ToolError(file + ": is in the older format \"7000\"; run 'tavcfg migrate " + file + "' first");
  return image;
}

// ---- Output ----

std::string Shown(const Context& ctx, std::string_view stored) { return ToDisplay(stored, ctx.encoding); }

std::string FormatName(FormatKind kind) {
  switch (kind) {
    case FormatKind::Current: return "current";
    case FormatKind::Older: return "older, read as converted";
    case FormatKind::Unknown: return "unknown tag, read as current";
  }
  return "";
}

// A set password shows as the mask, an empty one as nothing, so that scripts can tell them apart.
std::string MaskedPassword(const std::string& password) {
  return password.empty() ? std::string() : std::string(kMask);
}

void ShowAsText(const Context& ctx, const std::string& file, const ConfigView& v, bool reveal) {
  std::ostream& o = ctx.out;
  o << "file      " << file << "\n";
  o << "format    " << PrintableTag(v.tag) << " ("
    << FormatName(v.format) << ")\n";
  for (int r = 1; r <= kDBRecordCount; ++r) {
    const DBRecordTexts& rec = v.records[r - 1];
    o << "\ndatabase record " << r << "\n";
    o << "  kind      " << Shown(ctx, rec.kind) << "\n";
    o << "  server    " << Shown(ctx, rec.server) << "\n";
    o << "  database  " << Shown(ctx, rec.database) << "\n";
    o << "  login     " << Shown(ctx, rec.login) << "\n";
    o << "  password  " << (reveal ? Shown(ctx, rec.password) : MaskedPassword(rec.password)) << "\n";
  }
  const auto inUse = std::count_if(v.slots.begin(), v.slots.end(), [](const DriverSlotValue& s) { return s.enabled; });
  o << "\ndriver slots (" << inUse << " of " << kDriverSlotCount << " in use)\n";
  o << "  slot  in use  device              library\n";
  for (int s = 1; s <= kDriverSlotCount; ++s) {
    const DriverSlotValue& slot = v.slots[s - 1];
    std::string device(DeviceName(s));
    o << "  " << std::setw(4) << s << "  " << std::left << std::setw(6) << (slot.enabled ? "yes" : "no") << "  "
      << std::setw(18) << (device.empty() ? "-" : device) << std::right << "  " << Shown(ctx, slot.name) << "\n";
  }
}

void ShowAsJson(const Context& ctx, const std::string& file, const ConfigView& v, bool reveal) {
  auto utf8 = [](std::string_view stored) { return ToDisplay(stored, Encoding::Utf8); };
  Json doc;
  // The path came in the terminal's encoding; JSON is UTF-8 either way.
  doc["file"] = ctx.encoding == Encoding::Gbk ? utf8(file) : file;
  doc["tag"] = PrintableTag(v.tag);
  doc["format"] = v.format == FormatKind::Current ? "current" : v.format == FormatKind::Older ? "older" : "unknown";
  Json records = Json::array();
  for (int r = 1; r <= kDBRecordCount; ++r) {
    const DBRecordTexts& rec = v.records[r - 1];
    records.push_back({{"record", r},
                       {"kind", utf8(rec.kind)},
                       {"server", utf8(rec.server)},
                       {"database", utf8(rec.database)},
                       {"login", utf8(rec.login)},
                       {"password", reveal ? utf8(rec.password) : MaskedPassword(rec.password)},
                       {"password_set", !rec.password.empty()}});
  }
  doc["records"] = records;
  Json slots = Json::array();
  for (int s = 1; s <= kDriverSlotCount; ++s) {
    const DriverSlotValue& slot = v.slots[s - 1];
    Json entry = {{"slot", s}};
    entry["device"] = DeviceName(s).empty() ? Json() : Json(std::string(DeviceName(s)));
    entry["name"] = utf8(slot.name);
    entry["enabled"] = slot.enabled;
    slots.push_back(entry);
  }
  doc["slots"] = slots;
  ctx.out << doc.dump(2) << "\n";
}

// ---- The commands ----

struct ShowArgs {
  std::string file;
  bool json = false;
  bool reveal = false;
};

int Show(const Context& ctx, const ShowArgs& a) {
  const ConfigView view = ViewConfig(ReadConfigFile(a.file));
  if (a.json)
    ShowAsJson(ctx, a.file, view, a.reveal);
  else
    ShowAsText(ctx, a.file, view, a.reveal);
  return kExitOk;
}

struct NewArgs {
  std::string file;
  bool force = false;
};

int New(const Context& ctx, const NewArgs& a) {
  if (IsFolder(a.file)) throw ToolError(a.file + ": is a folder, not a configuration file");
  if (PathExists(a.file) && !a.force) throw ToolError(a.file + ": exists already; use --force to replace it");
  ImageBytes image{};
  NewConfigImage(image);
  WriteConfigFile(a.file, image);
  ctx.out << a.file << ": written with the default settings\n";
  return kExitOk;
}

struct SetDbArgs {
  std::string file;
  std::string record = "1";
  std::string kind, server, database, login;
  bool kindGiven = false, serverGiven = false, databaseGiven = false, loginGiven = false;
  bool passwordStdin = false;
};

int SetDb(const Context& ctx, const SetDbArgs& a) {
  const int record = ParseIndex(a.record, kDBRecordCount, a.file, "database record");
  ImageBytes image = ReadEditableFile(a.file);
  // Every value is checked before the first one is stored.
  struct Change {
    TextField field;
    std::string value;
    bool encipher;
  };
  std::vector<Change> changes;
  if (a.kindGiven) changes.push_back({KindField(record), StorableValue(ctx, a.kind, kDBTextWidth, a.file, "kind"), false});
  const std::tuple<bool, const std::string&, TextField, const char*> credentials[] = {
      {a.serverGiven, a.server, ServerField(record), "server"},
      {a.databaseGiven, a.database, DatabaseField(record), "database"},
      {a.loginGiven, a.login, LoginField(record), "login"},
  };
  for (const auto& [given, value, field, name] : credentials)
    if (given) changes.push_back({field, StorableValue(ctx, value, kCredentialLimit, a.file, name), true});
  if (a.passwordStdin)
    changes.push_back({PasswordField(record),
                       StorableValue(ctx, RequireInputLine(ctx, a.file + ": password"), kCredentialLimit, a.file, "password"), true});
  if (changes.empty()) throw ToolError(a.file + ": nothing to set; give at least one of --kind, --server, --database, "
                                       "--login, --password-stdin");
  // Only the fields asked for are rewritten: an untouched field keeps its bytes, even an
  // older byte-wise one whose value would not survive the hex-pair form's 16 bytes.
  for (const Change& c : changes) WriteTextField(image, c.field, c.encipher ? EncryptPwdText(c.value) : c.value);
  WriteConfigFile(a.file, image);
  ctx.out << a.file << ": database record " << record << " updated\n";
  return kExitOk;
}

struct SetDriverArgs {
  std::string file;
  std::string slot;
  std::string name;
  bool nameGiven = false;
  bool on = false, off = false;
};

int SetDriver(const Context& ctx, const SetDriverArgs& a) {
  const int slot = ParseIndex(a.slot, kDriverSlotCount, a.file, "driver slot");
  ImageBytes image = ReadEditableFile(a.file);
  if (!a.nameGiven && !a.on && !a.off) throw ToolError(a.file + ": nothing to set; give --name, --on or --off");
  const DriverSlotValue current = ReadDriverSlot(slot, image);
  const std::string name = a.nameGiven ? StorableValue(ctx, a.name, kNameWidth, a.file, "name") : current.name;
  const bool enabled = a.on ? true : a.off ? false : current.enabled;
  if (a.nameGiven)
    WriteDriverSlot(slot, name, enabled, image);
  else  // keep the name field's bytes exactly; only the flag changes
    WriteDriverSlot(slot, ReadTextField(image, NameField(slot)), enabled, image);
  WriteConfigFile(a.file, image);
  ctx.out << a.file << ": driver slot " << slot << " updated\n";
  return kExitOk;
}

int Migrate(const Context& ctx, const std::string& file) {
  ImageBytes image = ReadConfigFile(file);
  if (!IsOlderFormat(image)) {
    ctx.out << file << ": not in the older format; nothing to do\n";
    return kExitOk;
  }
  MigrateConfigImage(image);
  WriteConfigFile(file, image);
  ctx.out << file << ": converted to the current format\n";
  return kExitOk;
}

int Check(const Context& ctx, const std::string& file) {
  const std::vector<Finding> findings = CheckConfigBytes(ReadExistingFile(file));
  for (const Finding& f : findings) ctx.out << file << ": " << f.where << ": " << f.problem << "\n";
  if (findings.empty()) ctx.out << file << ": nothing unusual\n";
  return findings.empty() ? kExitOk : kExitFindings;
}

int Encrypt(const Context& ctx) {
  const std::string plain = FromInput(RequireInputLine(ctx, "text to scramble"), ctx.encoding, "text on standard input");
  if (plain.size() > kCredentialLimit)
    ctx.err << "tavcfg: note: only the first " << kCredentialLimit << " bytes of the text are kept\n";
  ctx.out << EncryptPwdText(plain) << "\n";
  return kExitOk;
}

int Decrypt(const Context& ctx) {
  const std::string plain = DecryptPwdText(RequireInputLine(ctx, "scrambled text"));
  if (ctx.encoding == Encoding::Utf8) {
    auto utf8 = ConvertGbkToUtf8(plain);
    if (!utf8) throw ToolError("the plain text is not GBK text; use --encoding gbk to get its bytes");
    ctx.out << *utf8 << "\n";
  } else {
    ctx.out << plain << "\n";
  }
  return kExitOk;
}

int Compare(const Context& ctx) {
  const std::string plain = FromInput(RequireInputLine(ctx, "plain text (line 1)"), ctx.encoding, "plain text");
  const std::string stored = RequireInputLine(ctx, "scrambled text (line 2)");
  const bool match = ComparePwdText(plain, stored);
  ctx.out << (match ? "match" : "no match") << "\n";
  return match ? kExitOk : kExitFindings;
}

int LngTemplate(const Context& ctx, const std::string& file) {
  const int added = RecordLanguageTemplate(file);
  if (added == 0)
    ctx.out << file << ": already holds every text of the settings dialog; unchanged\n";
  else
    ctx.out << file << ": " << added << " lines of the settings dialog's texts recorded\n";
  return kExitOk;
}

// ---- The command line ----

// CLI11 parses from argc/argv; tests hand a vector.
int ParseAndRun(CLI::App& app, const std::vector<std::string>& args, const Context& ctx,
                const std::function<int()>& run) {
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e, ctx.out, ctx.err);
    return code == 0 ? kExitOk : kExitError;
  }
  try {
    return run();
  } catch (const ToolError& e) {
    ctx.err << "tavcfg: " << e.what() << "\n";
  } catch (const std::exception& e) {
    ctx.err << "tavcfg: " << e.what() << "\n";
  }
  return kExitError;
}

}  // namespace

int RunTavcfg(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
              Encoding terminal) {
  CLI::App app{"Reads and edits the 4096-byte configuration files of TAVKey70 with the library's own rules.\n"
               "Texts are stored as GBK; a UTF-8 terminal and JSON see UTF-8."};
  app.name("tavcfg");
  app.require_subcommand(1);
  app.fallthrough();
  std::string encoding = "auto";
  app.add_option("--encoding", encoding, "text encoding of the terminal and standard input: auto, utf-8 or gbk")
      ->check(CLI::IsMember({"auto", "utf-8", "gbk"}))
      ->capture_default_str();

  ShowArgs show;
  auto* cShow = app.add_subcommand("show", "Shows the format, both database records and all 32 driver slots");
  cShow->add_option("FILE", show.file, "configuration file")->required();
  cShow->add_flag("--json", show.json, "print JSON (UTF-8) instead of text");
  cShow->add_flag("--reveal-passwords", show.reveal, "show the passwords instead of masking them");

  NewArgs created;
  auto* cNew = app.add_subcommand("new", "Writes a file holding the default settings");
  cNew->add_option("FILE", created.file, "configuration file to create")->required();
  cNew->add_flag("--force", created.force, "replace an existing file");

  SetDbArgs db;
  auto* cSetDb = app.add_subcommand(
      "set-db", "Sets fields of a database record; the password is read from standard input, never from arguments");
  cSetDb->add_option("FILE", db.file, "configuration file")->required();
  cSetDb->add_option("--record", db.record, "record number, 1 or 2")->capture_default_str();
  auto* oKind = cSetDb->add_option("--kind", db.kind, "database kind, at most 32 bytes (plain text)");
  auto* oServer = cSetDb->add_option("--server", db.server, "server name, at most 16 bytes");
  auto* oDatabase = cSetDb->add_option("--database", db.database, "database name, at most 16 bytes");
  auto* oLogin = cSetDb->add_option("--login", db.login, "login name, at most 16 bytes");
  cSetDb->add_flag("--password-stdin", db.passwordStdin, "read the password, at most 16 bytes, as one line of standard input");

  SetDriverArgs drv;
  auto* cSetDriver = app.add_subcommand("set-driver", "Sets the library name or the in-use flag of a driver slot");
  cSetDriver->add_option("FILE", drv.file, "configuration file")->required();
  cSetDriver->add_option("SLOT", drv.slot, "slot number, 1 to 32 (1 to 7 are the devices of the settings dialog)")->required();
  auto* oName = cSetDriver->add_option("--name", drv.name, "file name of the driver-interface library, at most 28 bytes");
  auto* oOn = cSetDriver->add_flag("--on", drv.on, "mark the slot in use");
  auto* oOff = cSetDriver->add_flag("--off", drv.off, "mark the slot not in use");
  oOn->excludes(oOff);

  std::string migrateFile;
  auto* cMigrate = app.add_subcommand("migrate", "Converts a file of the older format \"7000\" in place (crash-safe)");
  cMigrate->add_option("FILE", migrateFile, "configuration file")->required();

  std::string checkFile;
  auto* cCheck = app.add_subcommand(
      "check", "Reports what is unusual in a file; exit code 1 when anything is found, 0 when nothing is");
  cCheck->add_option("FILE", checkFile, "configuration file")->required();

  auto* cEncrypt = app.add_subcommand("encrypt", "Scrambles one line of standard input into the 32-character form");
  auto* cDecrypt = app.add_subcommand("decrypt", "Unscrambles one line of standard input (either scrambled form)");
  auto* cCompare = app.add_subcommand(
      "compare", "Compares a plain text (line 1 of standard input) with a scrambled one (line 2); exit code 0 on a "
                 "match, 1 otherwise");

  std::string lngFile;
  auto* cLng = app.add_subcommand(
      "lng-template", "Records into a language file (created when missing) the settings dialog's texts that it does "
                      "not hold yet, as the dialog does on its first run with the language EN");
  cLng->add_option("FILE", lngFile, "language file, usually TAVKey70.lng (GBK text)")->required();

  Context ctx{in, out, err, terminal};
  return ParseAndRun(app, args, ctx, [&]() -> int {
    if (encoding == "utf-8") ctx.encoding = Encoding::Utf8;
    if (encoding == "gbk") ctx.encoding = Encoding::Gbk;
    if (*cShow) return Show(ctx, show);
    if (*cNew) return New(ctx, created);
    if (*cSetDb) {
      db.kindGiven = oKind->count() > 0;
      db.serverGiven = oServer->count() > 0;
      db.databaseGiven = oDatabase->count() > 0;
      db.loginGiven = oLogin->count() > 0;
      return SetDb(ctx, db);
    }
    if (*cSetDriver) {
      drv.nameGiven = oName->count() > 0;
      return SetDriver(ctx, drv);
    }
    if (*cMigrate) return Migrate(ctx, migrateFile);
    if (*cCheck) return Check(ctx, checkFile);
    if (*cEncrypt) return Encrypt(ctx);
    if (*cDecrypt) return Decrypt(ctx);
    if (*cCompare) return Compare(ctx);
    if (*cLng) return LngTemplate(ctx, lngFile);
    return kExitError;
  });
}

}  // namespace tav::tool
