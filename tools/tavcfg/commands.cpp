// The commands of tavcfg. Each reads what it needs, checks every value before anything is
// written, and writes the file at most once, through the crash-safe save; so an error always
// leaves the file as it was.
#include "tools/tavcfg/commands.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <functional>
#include <iomanip>
#include <iostream>
#include <istream>
#include <ostream>

#include "cipher/unitPwd.h"
#include "store/unitKeyFile.h"
#include "tav_version.h"
#include "tools/tavcfg/apply.h"
#include "tools/tavcfg/configFile.h"
#include "tools/tavcfg/dbTest.h"
#include "tools/tavcfg/inspect.h"
#include "tools/tavcfg/lngCheck.h"
#include "tools/tavcfg/lngTemplate.h"
#include "tools/tavcfg/system.h"

namespace tav::tool {

namespace {

using namespace layout;
using Json = nlohmann::ordered_json;

// The same eight characters for every password, so the output does not give away its length.
constexpr std::string_view kMask = "********";
constexpr const char* kVersion = "tavcfg " TAV_VERSION_TEXT;

// What the commands share: their streams, the encoding of typed and printed text, and how secrets
// are asked for. The streams are references, so a caller can hand in its own in place of the
// console.
struct Context {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  Encoding encoding;
  bool terminalInput;  // standard input is the user's terminal: secrets are asked for without echo
};

// ---- Values typed in ----

// A number between 1 and last, or a message naming the file.
int ParseIndex(const std::string& text, int last, const std::string& file, const char* what) {
  // std::stoi stops at the first character that is not a digit, so the count of characters used is
  // compared with the length: "3x" uses 1 of 2 and is refused. Text without a number, or one too
  // large for an int, throws and ends in the same message.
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

// Fills in the terminal's encoding and puts the file's name before the value's name in error
// messages. The limit applies to the value as it is stored, not as it was typed.
std::string StorableValue(const Context& ctx, const std::string& typed, std::size_t limit, const std::string& file,
                          const std::string& what) {
  return StorableValue(typed, ctx.encoding, limit, file + ": " + what);
}

// One line of standard input, without its line break.
bool ReadInputLine(std::istream& in, std::string& line) {
  // False means the input has ended. An empty line is a line, and a last line without a line break
  // is returned as well. The trailing '\r' of a line that ends in CR LF is dropped, or it would
  // become part of a password.
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// `what` names the value, and the file when there is one.
std::string RequireInputLine(const Context& ctx, const std::string& what) {
  // An empty line is accepted as an empty value, which is how a password can be cleared; just the
  // lack of a line is an error.
  std::string line;
  if (!ReadInputLine(ctx.in, line)) throw ToolError(what + ": none on standard input");
  return line;
}

// A password: asked for without echo on a terminal, one line of a pipe otherwise.
std::string RequireSecretLine(const Context& ctx, const std::string& what) {
  // The hidden prompt reads from the terminal and not from ctx.in, so it is used just when
  // terminalInput says the two are the same.
  if (!ctx.terminalInput) return RequireInputLine(ctx, what);
  auto line = sys::ReadHiddenLine("Password (not shown): ");
  if (!line) throw ToolError(what + ": none typed");
  return *line;
}

// An image that the record and slot commands may edit: one of the current format, or, with
// --force, one whose tag is no format at all (random bytes of the right size are not taken
// for settings by mistake).
void RequireEditable(const std::string& file, const ImageBytes& image, bool force) {
  // --force does not help here: the older format has its own way forward through migrate, while
  // --force applies to unknown tags.
  if (IsOlderFormat(image))
    throw ToolError(file + ": is in the older format \"7000\"; run 'tavcfg migrate " + file + "' first");
  const ConfigView view = ViewConfig(image);
  if (view.format == FormatKind::Unknown && !force)
    throw ToolError(file + ": has the tag \"" + PrintableTag(view.tag) +
                    "\", which is no configuration file format; the file is unchanged (run 'tavcfg check " + file +
                    "', and give --force to edit it anyway)");
}

// ---- Output ----

std::string Shown(const Context& ctx, std::string_view stored) { return ToDisplay(stored, ctx.encoding); }

// The switch has no default, so a compiler can warn when a format is added without a name here.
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

// A text for JSON: UTF-8 when the bytes are GBK text; otherwise null, with the bytes as hex
// pairs in "<key>_hex", so that no escaped text is ever taken for the real thing.
void PutText(Json& obj, const std::string& key, std::string_view stored) {
  // The null and "_hex" pair is what apply reads back, so even bytes that are not GBK text survive
  // a round trip from show to apply.
  if (IsValidGbk(stored)) {
    obj[key] = ToDisplay(stored, Encoding::Utf8);
  } else {
    obj[key] = nullptr;
    obj[key + "_hex"] = HexBytes(stored);
  }
}

// Prints texts in the terminal's encoding. Records and slots are numbered from 1 for the reader,
// while the arrays behind them start at 0, hence the - 1 at each access.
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
    // std::setw holds for one output, but std::left stays set, so std::right puts the stream back
    // before the next row's slot number is aligned.
    o << "  " << std::setw(4) << s << "  " << std::left << std::setw(6) << (slot.enabled ? "yes" : "no") << "  "
      << std::setw(18) << (device.empty() ? "-" : device) << std::right << "  " << Shown(ctx, slot.name) << "\n";
  }
}

// Builds the document that apply accepts as a setup, with the same key names. The ordered JSON
// type keeps the keys in the order they are added here, so the output reads like the text form.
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
    // A list that holds one pair with a string in front becomes an object, here {"record": 1}; the
    // other keys are added to it.
    Json entry = {{"record", r}};
    PutText(entry, "kind", rec.kind);
    PutText(entry, "server", rec.server);
    PutText(entry, "database", rec.database);
    PutText(entry, "login", rec.login);
    // Without reveal, a set password is null and an empty one is "". Given back to apply, null
    // keeps the stored password and "" clears it. A document made with --reveal-passwords is
    // refused by apply as soon as it holds a password that is not empty.
    if (reveal)
      PutText(entry, "password", rec.password);
    else
      entry["password"] = rec.password.empty() ? Json("") : Json();
    entry["password_set"] = !rec.password.empty();
    records.push_back(entry);
  }
  doc["records"] = records;
  Json slots = Json::array();
  for (int s = 1; s <= kDriverSlotCount; ++s) {
    const DriverSlotValue& slot = v.slots[s - 1];
    Json entry = {{"slot", s}};
    // A slot without a device name gets null, where the text form prints "-".
    entry["device"] = DeviceName(s).empty() ? Json() : Json(std::string(DeviceName(s)));
    PutText(entry, "name", slot.name);
    entry["enabled"] = slot.enabled;
    slots.push_back(entry);
  }
  doc["slots"] = slots;
  // dump throws on a string that is not valid UTF-8, so stored texts go through PutText first.
  ctx.out << doc.dump(2) << "\n";
}

// ---- The commands ----

struct ShowArgs {
  std::string file;
  bool json = false;
  bool reveal = false;
};

int Show(const Context& ctx, const ShowArgs& a) {
  std::string warning;
  // The view is built from what ReadConfigFileAsLibrary returns, and the warning it may leave goes
  // to the error stream, so that JSON on the output stream can still be parsed.
  const ConfigView view = ViewConfig(ReadConfigFileAsLibrary(a.file, warning));
  if (!warning.empty()) ctx.err << "tavcfg: warning: " << warning << "\n";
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
  // Tested before the --force rule, because --force replaces a file but does not lift the refusal
  // of a folder.
  if (IsFolder(a.file)) throw ToolError(a.file + ": is a folder, not a configuration file");
  if (PathExists(a.file) && !a.force) throw ToolError(a.file + ": exists already; use --force to replace it");
  ImageBytes image{};
  NewConfigImage(image);
  CreateConfigFile(a.file, image, a.force);
  ctx.out << a.file << ": written with the default settings\n";
  return kExitOk;
}

// The record number stays text until ParseIndex can name the file in its message. The Given flags
// tell an option that was left out from one given with an empty text: --login "" clears the login,
// no --login keeps it.
struct SetDbArgs {
  std::string file;
  std::string record = "1";
  std::string kind, server, database, login;
  bool kindGiven = false, serverGiven = false, databaseGiven = false, loginGiven = false;
  bool passwordStdin = false;
  bool force = false;
};

// Collects the checked values in a list first and writes them in one edit. An error in the last
// value therefore stops the command before the first one is stored.
int SetDb(const Context& ctx, const SetDbArgs& a) {
  const int record = ParseIndex(a.record, kDBRecordCount, a.file, "database record");
  // A file that cannot be edited is refused before a password is asked for.
  RequireEditable(a.file, ReadConfigFile(a.file), a.force);
  // Every value is checked before the first one is stored.
  struct Change {
    TextField field;
    std::string value;
    bool encipher;
  };
  std::vector<Change> changes;
  if (a.kindGiven) changes.push_back({KindField(record), StorableValue(ctx, a.kind, kDBTextWidth, a.file, "kind"), false});
  // Holds references to the strings in a, not copies, which is fine as a outlives the loop. The
  // kind is handled apart because it is stored in plain text and has another length limit.
  const std::tuple<bool, const std::string&, TextField, const char*> credentials[] = {
      {a.serverGiven, a.server, ServerField(record), "server"},
      {a.databaseGiven, a.database, DatabaseField(record), "database"},
      {a.loginGiven, a.login, LoginField(record), "login"},
  };
  for (const auto& [given, value, field, name] : credentials)
    if (given) changes.push_back({field, StorableValue(ctx, value, kCredentialTextBytes, a.file, name), true});
  // Stands before the password step, so a command with nothing to do fails at once. With
  // --password-stdin alone the list is still empty here, which is no error.
  if (changes.empty() && !a.passwordStdin) throw ToolError(a.file + ": nothing to set; give at least one of --kind, --server, --database, "
                                       "--login, --password-stdin");
  if (a.passwordStdin)
    changes.push_back({PasswordField(record),
                       StorableValue(ctx, RequireSecretLine(ctx, a.file + ": password"), kCredentialTextBytes, a.file, "password"), true});
  // Only the fields asked for are rewritten: an untouched field keeps its bytes, even an
  // older byte-wise one whose value would not survive the hex-pair form's 16 bytes.
  EditConfigFile(a.file, [&](ImageBytes& image) {
    // Asked again because EditConfigFile gets just the path and hands over its own image; the file
    // may have changed while the password was being typed.
    RequireEditable(a.file, image, a.force);
    for (const Change& c : changes) WriteTextField(image, c.field, c.encipher ? EncryptPwdText(c.value) : c.value);
  });
  // Reached after EditConfigFile has returned without an error, so a failed save does not print a
  // success line.
  ctx.out << a.file << ": database record " << record << " updated\n";
  return kExitOk;
}

// With neither on nor off the slot keeps its flag. RunTavcfg makes the two exclude each other on
// the command line.
struct SetDriverArgs {
  std::string file;
  std::string slot;
  std::string name;
  bool nameGiven = false;
  bool on = false, off = false;
  bool force = false;
};

// Changes the name, the flag or both in one edit, and leaves the part that was not given as it is
// stored.
int SetDriver(const Context& ctx, const SetDriverArgs& a) {
  const int slot = ParseIndex(a.slot, kDriverSlotCount, a.file, "driver slot");
  const std::string typedName = a.nameGiven ? StorableValue(ctx, a.name, kNameWidth, a.file, "name") : "";
  if (!a.nameGiven && !a.on && !a.off) {
    // Read for its errors alone: a file that cannot be read is reported before the missing options
    // are.
    ReadConfigFile(a.file);
    throw ToolError(a.file + ": nothing to set; give --name, --on or --off");
  }
  DriverSlotValue result;
  EditConfigFile(a.file, [&](ImageBytes& image) {
    RequireEditable(a.file, image, a.force);
    const DriverSlotValue current = ReadDriverSlot(slot, image);
    // Giving just --name keeps the flag: a slot in use stays in use under its new name.
    const bool enabled = a.on ? true : a.off ? false : current.enabled;
    if (a.nameGiven)
      WriteDriverSlot(slot, typedName, enabled, image);
    else  // keep the name field's bytes exactly; only the flag changes
      WriteDriverSlot(slot, ReadTextField(image, NameField(slot)), enabled, image);
    // Read back after the write, so the warning below judges what the image now holds and not what
    // was asked for.
    result = ReadDriverSlot(slot, image);
  });
  ctx.out << a.file << ": driver slot " << slot << " updated\n";
  // A warning and not an error, as the flag and the name may be set by two separate commands; the
  // exit code stays kExitOk.
  if (result.enabled && result.name.empty())
    ctx.err << "tavcfg: warning: " << a.file << ": slot " << slot
            << " is in use but names no library; host programs find nothing to load (give --name)\n";
  return kExitOk;
}

// Running it twice does no harm: an image that is not in the older format passes through the edit
// unchanged, and the message says so.
int Migrate(const Context& ctx, const std::string& file) {
  bool older = false;
  EditConfigFile(file, [&](ImageBytes& image) {
    // Noted before the conversion, because the message after the edit depends on what the image
    // was and not on what it has become.
    older = IsOlderFormat(image);
    if (older) MigrateConfigImage(image);
  });
  ctx.out << file << (older ? ": converted to the current format\n" : ": not in the older format; nothing to do\n");
  return kExitOk;
}

struct CheckArgs {
  std::string file;
  bool strict = false;
};

// Prints one line for each finding and turns the counts into an exit code. The file does not pass
// through RequireEditable, so an unknown or older tag gets as far as CheckConfigBytes and can be
// reported there.
int Check(const Context& ctx, const CheckArgs& a) {
  const FileHead head = ReadFileHead(a.file);
  const std::vector<Finding> findings = CheckConfigBytes(head.bytes, head.size);
  const auto problems = std::count_if(findings.begin(), findings.end(), [](const Finding& f) { return f.severity == Severity::Problem; });
  // A finding that is not a problem counts as a warning: 3 findings with 1 problem leave 2
  // warnings.
  const auto warnings = static_cast<long>(findings.size()) - problems;
  for (const Finding& f : findings)
    ctx.out << a.file << ": " << f.where << ": " << f.problem << (f.severity == Severity::Warning ? " (warning)" : "") << "\n";
  // The closing line appears when there are no problems; otherwise the findings above it speak for
  // themselves.
  if (findings.empty())
    ctx.out << a.file << ": nothing unusual\n";
  else if (problems == 0)
    ctx.out << a.file << ": no problems, " << warnings << (warnings == 1 ? " warning" : " warnings") << "\n";
  // && binds tighter than ||: problems give kExitFindings with or without --strict, warnings just
  // with it.
  return problems > 0 || (a.strict && warnings > 0) ? kExitFindings : kExitOk;
}

// An empty driver means that the record's kind chooses one.
struct TestDbArgs {
  std::string file;
  std::string record = "1";
  std::string driver;
  int timeout = 15;
};

// The record's text for the driver manager, whose ANSI calls expect the system's own text.
std::string ForDriverManager(const std::string& stored, const std::string& file, const char* what) {
#ifdef _WIN32
  // 936 is the Windows code page for GBK; the ANSI calls of the system expect the active code
  // page, which may be another.
  auto text = ConvertBetweenCodePages(936, ActiveCodePage(), stored);
#else
  auto text = ConvertGbkToUtf8(stored);
#endif
  // A text that cannot be converted stops the command here, before a connection is tried with a
  // wrong server name or password.
  if (!text) throw ToolError(file + ": the " + std::string(what) + " cannot be passed to the driver manager in its text encoding");
  return *text;
}

// Reads the record, converts its texts for the driver manager and makes one connection attempt.
// What goes wrong before the attempt is thrown as a ToolError and ends in kExitError; a refusal by
// the database or driver is a result and gives kExitFindings.
int TestDb(const Context& ctx, const TestDbArgs& a) {
  const int record = ParseIndex(a.record, kDBRecordCount, a.file, "database record");
  if (a.timeout < 1 || a.timeout > 600) throw ToolError(a.file + ": --timeout must lie in 1..600 seconds");
  // RequireEditable is not asked because nothing is written; ViewConfig also gives the records of
  // a file in the older format.
  const ConfigView view = ViewConfig(ReadConfigFile(a.file));
  const DBRecordTexts& rec = view.records[record - 1];
  DbTarget target;
  // A driver named on the command line wins over the kind, and is the way to test a record whose
  // kind is not known.
  target.driver = a.driver.empty() ? DriverForKind(rec.kind) : a.driver;
  if (target.driver.empty())
    throw ToolError(a.file + ": record " + std::to_string(record) + " has the kind \"" + Shown(ctx, rec.kind) +
                    "\", for which no ODBC driver is known; name one with --driver");
  target.server = ForDriverManager(rec.server, a.file, "server");
  target.database = ForDriverManager(rec.database, a.file, "database");
  target.login = ForDriverManager(rec.login, a.file, "login");
  target.password = ForDriverManager(rec.password, a.file, "password");
  target.timeoutSeconds = a.timeout;
  const DbTestResult r = TestDatabaseConnection(target);
  // Describes the attempt in the terminal's encoding, from the stored texts and not the converted
  // ones. The password is left out on purpose, as this line goes to the output.
  const std::string what = a.file + ": record " + std::to_string(record) + ": server " + Shown(ctx, rec.server) +
                           ", database " + Shown(ctx, rec.database) + ", login " + Shown(ctx, rec.login) +
                           ", driver \"" + target.driver + "\"";
  if (r.queried) {
    ctx.out << what << ": connected; SELECT 1 returned " << r.value << " in " << r.milliseconds << " ms\n";
    return kExitOk;
  }
  // Three outcomes share the result: queried is handled above, connected without queried means
  // that SELECT 1 failed, and neither means that no connection came about.
  ctx.out << what << ": " << (r.connected ? "connected, but the query failed" : "cannot connect") << " after "
          << r.milliseconds << " ms: " << (r.sqlState.empty() ? "" : "SQLSTATE " + r.sqlState + ": ") << r.message << "\n";
  return kExitFindings;
}

// passwordRecord is looked at just when passwordStdin is set.
struct ApplyArgs {
  std::string file, setup;
  bool dryRun = false, force = false, passwordStdin = false;
  std::string passwordRecord = "1";
};

// Both the dry run and the real one get their plan from PlanSetup and print it through the same
// report, so the preview follows the same rules as the save.
int Apply(const Context& ctx, const ApplyArgs& a) {
  // Read first, so a missing setup file is reported before a password is asked for. Its content is
  // parsed later, in PlanSetup.
  const std::string document = ReadExistingFile(a.setup);
  std::optional<PasswordInput> password;
  if (a.passwordStdin) {
    PasswordInput p;
    p.record = ParseIndex(a.passwordRecord, kDBRecordCount, a.file, "database record");
    // Checked against the file before the password is asked for.
    RequireEditable(a.file, ReadConfigFile(a.file), a.force);
    p.stored = StorableValue(ctx, RequireSecretLine(ctx, a.file + ": password"), kCredentialTextBytes, a.file, "password");
    password = p;
  }
  // The verb is used for passwords, whose values stay hidden; other fields show the old and the
  // new text. An empty plan gets a line of its own, so the command is not silent.
  auto report = [&](const SetupPlan& plan, const char* verb) {
    for (const SetupChange& c : plan.changes) {
      ctx.out << a.file << ": " << c.where << ": ";
      if (c.secret)
        ctx.out << verb << " (not shown)\n";
      else
        ctx.out << "\"" << Shown(ctx, c.before) << "\" -> \"" << Shown(ctx, c.after) << "\"\n";
    }
    if (plan.changes.empty()) ctx.out << a.file << ": already holds this setup; unchanged\n";
  };
  // This branch ends before EditConfigFile is called, so the plan's image is dropped and nothing
  // is saved.
  if (a.dryRun) {
    const ImageBytes image = ReadConfigFile(a.file);
    RequireEditable(a.file, image, a.force);
    const SetupPlan plan = PlanSetup(document, a.setup, image, password);
    report(plan, "would be set");
    if (!plan.changes.empty()) ctx.out << a.file << ": " << plan.changes.size() << " changes; nothing written (--dry-run)\n";
    return kExitOk;
  }
  // Lives outside the callback, because the report is printed after the save.
  SetupPlan plan;
  EditConfigFile(a.file, [&](ImageBytes& image) {
    RequireEditable(a.file, image, a.force);
    // Planned from the image that is being edited, not from an earlier read, so the before texts
    // and the comparisons match what gets saved. If PlanSetup throws, the assignment below is not
    // reached.
    plan = PlanSetup(document, a.setup, image, password);
    image = plan.image;
  });
  // Comes after the save, so "set" is not claimed for a change that failed to reach the file.
  report(plan, "set");
  if (!plan.changes.empty()) ctx.out << a.file << ": " << plan.changes.size() << " changes saved\n";
  return kExitOk;
}

// Prints the scrambled form of one line, with nothing else on the output stream, so a script can
// take it as it is.
int Encrypt(const Context& ctx) {
  const std::string plain = FromInput(RequireInputLine(ctx, "text to scramble"), ctx.encoding, "text on standard input");
  // The limit counts bytes after the conversion: a Chinese character that takes 3 bytes in UTF-8
  // takes 2 in GBK. A longer text gives a note and not an error, unlike a value for a file, which
  // StorableValue checks.
  if (plain.size() > kCredentialTextBytes)
    ctx.err << "tavcfg: note: only the first " << kCredentialTextBytes << " bytes of the text are kept\n";
  ctx.out << EncryptPwdText(plain) << "\n";
  return kExitOk;
}

// The scrambled line goes in without conversion; just the plain text that comes out depends on the
// encoding.
int Decrypt(const Context& ctx) {
  const std::string plain = DecryptPwdText(RequireInputLine(ctx, "scrambled text"));
  if (ctx.encoding == Encoding::Utf8) {
    auto utf8 = ConvertGbkToUtf8(plain);
    // Refused rather than printed in an escaped form that could be mistaken for the real text.
    // With --encoding gbk the bytes go out as they are.
    if (!utf8) throw ToolError("the plain text is not GBK text; use --encoding gbk to get its bytes");
    ctx.out << *utf8 << "\n";
  } else {
    ctx.out << plain << "\n";
  }
  return kExitOk;
}

// The order of the lines matters: plain text first, scrambled second. The plain line is converted
// from the terminal's encoding, the scrambled one is used as it stands. A mismatch is a result
// with kExitFindings, not an error.
int Compare(const Context& ctx) {
  const std::string plain = FromInput(RequireInputLine(ctx, "plain text (line 1)"), ctx.encoding, "plain text");
  const std::string stored = RequireInputLine(ctx, "scrambled text (line 2)");
  const bool match = ComparePwdText(plain, stored);
  ctx.out << (match ? "match" : "no match") << "\n";
  return match ? kExitOk : kExitFindings;
}

// A command line that holds a password: it is refused without being repeated anywhere.
bool HasPasswordArgument(const std::vector<std::string>& args) {
  // Starts at 1 because args[0] is the program's name.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // rfind with position 0 tests for a prefix. "--password-record=2" is let through here, while
    // "--password=abc" is caught by the next line.
    if (a == "--password-stdin" || a == "--password-record" || a.rfind("--password-record=", 0) == 0) continue;
    if (a == "--password" || a.rfind("--password=", 0) == 0 || a == "--pwd" || a.rfind("--pwd=", 0) == 0) return true;
  }
  return false;
}

// A count of 0 means that the file already held the texts, so running the command again is
// harmless.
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
  // The pointers lead into the strings of args, which stay unchanged until the parse is done.
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& e) {
    // Requests for help and version also arrive here as exceptions, with code 0. CLI11 has its own
    // numbers for errors; they become kExitError, so that kExitFindings keeps its meaning for
    // scripts.
    const int code = app.exit(e, ctx.out, ctx.err);
    return code == 0 ? kExitOk : kExitError;
  }
  // A second try, so that errors of a command are told apart from errors of the command line and
  // are not handed to app.exit.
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

// Declares the whole command line, refuses one that holds a password, then parses it and runs the
// chosen command. The options are bound to local structs, which CLI11 fills during the parse; the
// commands run before this function returns, so those locals are still there.
int RunTavcfg(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
              Encoding terminal) {
  CLI::App app{"Reads and edits the 4096-byte configuration files of TAVKey70 with the library's own rules.\n"
               "Texts are stored as GBK; a UTF-8 terminal and JSON see UTF-8."};
  app.name("tavcfg");
  app.set_version_flag("--version", kVersion);
  // Exactly one command is required; without it the parse fails and prints a message.
  app.require_subcommand(1);
  // Lets a subcommand pass an option it does not know up to the main app, so --encoding may also
  // stand behind the command's name.
  app.fallthrough();
  // With "auto" the encoding that the caller passed as terminal stays in force.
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
  // These option pointers are kept because the bound strings cannot tell an option that was left
  // out from one given an empty text; their counts can.
  auto* oKind = cSetDb->add_option("--kind", db.kind, "database kind, at most 32 bytes (plain text)");
  auto* oServer = cSetDb->add_option("--server", db.server, "server name, at most 16 bytes");
  auto* oDatabase = cSetDb->add_option("--database", db.database, "database name, at most 16 bytes");
  auto* oLogin = cSetDb->add_option("--login", db.login, "login name, at most 16 bytes");
  cSetDb->add_flag("--password-stdin", db.passwordStdin,
                   "read the password, at most 16 bytes, as one line of standard input (asked for without echo on a terminal)");
  cSetDb->add_flag("--force", db.force, "edit a file whose tag is no known format");

  SetDriverArgs drv;
  auto* cSetDriver = app.add_subcommand("set-driver", "Sets the library name or the in-use flag of a driver slot");
  cSetDriver->add_option("FILE", drv.file, "configuration file")->required();
  cSetDriver->add_option("SLOT", drv.slot, "slot number, 1 to 32 (1 to 7 are the devices of the settings dialog)")->required();
  auto* oName = cSetDriver->add_option("--name", drv.name, "file name of the driver-interface library, at most 28 bytes");
  auto* oOn = cSetDriver->add_flag("--on", drv.on, "mark the slot in use");
  auto* oOff = cSetDriver->add_flag("--off", drv.off, "mark the slot not in use");
  // Giving both is a parse error, so SetDriver does not have to settle a conflict.
  oOn->excludes(oOff);
  cSetDriver->add_flag("--force", drv.force, "edit a file whose tag is no known format");

  std::string migrateFile;
  auto* cMigrate = app.add_subcommand("migrate", "Converts a file of the older format \"7000\" in place (crash-safe)");
  cMigrate->add_option("FILE", migrateFile, "configuration file")->required();

  CheckArgs check;
  auto* cCheck = app.add_subcommand(
      "check", "Reports what is unusual in a file; exit code 1 when a problem is found (or, with --strict, a warning), 0 otherwise");
  cCheck->add_option("FILE", check.file, "configuration file")->required();
  cCheck->add_flag("--strict", check.strict, "exit with 1 on warnings too");

  TestDbArgs testDb;
  auto* cTestDb = app.add_subcommand(
      "test-db", "Connects through ODBC with a record's server, database, login and password and runs SELECT 1; exit "
                 "code 0 when it worked, 1 when the database or driver refused");
  cTestDb->add_option("FILE", testDb.file, "configuration file")->required();
  cTestDb->add_option("--record", testDb.record, "record number, 1 or 2")->capture_default_str();
  cTestDb->add_option("--driver", testDb.driver, "ODBC driver name; by default the one for the record's kind (MSS: \"SQL Server\")");
  // Text that is not a number fails in the parse; the range 1 to 600 is checked in TestDb, where
  // the message can name the file.
  cTestDb->add_option("--timeout", testDb.timeout, "seconds to wait for the server, 1 to 600")->capture_default_str();

  ApplyArgs apply;
  auto* cApply = app.add_subcommand(
      "apply", "Writes a whole setup from a JSON file in the form 'show --json' prints; checks all of it first and saves once");
  cApply->add_option("FILE", apply.file, "configuration file (create it with 'tavcfg new' first)")->required();
  cApply->add_option("SETUP", apply.setup, "setup file (JSON, UTF-8)")->required();
  cApply->add_flag("--dry-run", apply.dryRun, "print what would change and write nothing");
  cApply->add_flag("--password-stdin", apply.passwordStdin, "set a record's password from one line of standard input");
  cApply->add_option("--password-record", apply.passwordRecord, "the record whose password --password-stdin sets, 1 or 2")
      ->capture_default_str();
  cApply->add_flag("--force", apply.force, "edit a file whose tag is no known format");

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

  // This command brings its own arguments and its own function to run; it has to be added before
  // the parse like the others.
  const ToolCommand ownFiles[] = {AddLngCheckCommand(app)};

  // The prompt without echo needs both: in must be std::cin itself, and that must be a terminal. A
  // string stream handed in by a test is read line by line even when the test runs in a terminal.
  Context ctx{in, out, err, terminal, &in == &std::cin && sys::StdinIsTerminal()};
  // Stands before the parse, because CLI11 repeats arguments it does not expect in its error
  // message, which would print the password.
  if (HasPasswordArgument(args)) {
    err << "tavcfg: a password is never taken on the command line, where other users and the shell's history see it; "
           "give it on standard input with --password-stdin (on a terminal it is asked for without echo)\n";
    return kExitError;
  }
  return ParseAndRun(app, args, ctx, [&]() -> int {
    // Runs after the parse, when encoding holds its final value. ctx is captured by reference and
    // is the object the commands get, so the change reaches them.
    if (encoding == "utf-8") ctx.encoding = Encoding::Utf8;
    if (encoding == "gbk") ctx.encoding = Encoding::Gbk;
    // A subcommand converts to true when it was named on the command line, and as one is required
    // and no more, the order of these tests does not matter.
    if (*cShow) return Show(ctx, show);
    if (*cNew) return New(ctx, created);
    if (*cSetDb) {
      // Filled in here because the counts are known once the parse is done.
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
    if (*cCheck) return Check(ctx, check);
    if (*cTestDb) return TestDb(ctx, testDb);
    if (*cApply) return Apply(ctx, apply);
    if (*cEncrypt) return Encrypt(ctx);
    if (*cDecrypt) return Decrypt(ctx);
    if (*cCompare) return Compare(ctx);
    if (*cLng) return LngTemplate(ctx, lngFile);
    // Commands from other files follow the same pattern but get the streams and the encoding one
    // by one, as Context is private to this file.
    for (const ToolCommand& c : ownFiles)
      if (*c.command) return c.run(ctx.out, ctx.err, ctx.encoding);
    // Needed so that the lambda returns a value on each path; require_subcommand(1) keeps the
    // control flow from getting here without a command.
    return kExitError;
  });
}

}  // namespace tav::tool
