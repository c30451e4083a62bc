#include "tools/tavcfg/dbTest.h"

#include <algorithm>
#include <cctype>

#include "tools/tavcfg/textCodec.h"

namespace tav::tool {

namespace {

struct KindDriver {
  std::string_view firstWord;  // of the kind, compared without regard to case
  std::string_view driver;
};

// The kinds installers store, and the ODBC driver each one needs unless --driver says
// otherwise. The settings dialog's default kind is the first.
constexpr KindDriver kKindDrivers[] = {
    {"MSS", "SQL Server"},
    {"MSSQL", "SQL Server"},
    {"PG", "PostgreSQL Unicode"},
    {"PostgreSQL", "PostgreSQL Unicode"},
};

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsSqlServerDriver(std::string_view driver) {
  std::string lower(driver);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.find("sql server") != std::string::npos;
}

}  // namespace

std::string DriverForKind(std::string_view kind) {
  const std::string_view first = kind.substr(0, kind.find(' '));
  for (const KindDriver& k : kKindDrivers)
    if (EqualNoCase(first, k.firstWord)) return std::string(k.driver);
  return "";
}

std::string BracedValue(std::string_view value) {
  // Some drivers (PostgreSQL's) take braces off only where a value needs them; a value that
  // holds none of these characters cannot end its attribute and goes in bare.
  const bool plain = value.find_first_of(";{}=+[](),?*!@ \t") == std::string_view::npos;
  if (plain) return std::string(value);
  std::string out = "{";
  for (char c : value) {
    out += c;
    if (c == '}') out += '}';
  }
  return out + "}";
}

std::string ConnectionString(const DbTarget& t) {
  for (const std::string* v : {&t.driver, &t.server, &t.database, &t.login, &t.password})
    if (v->find('\0') != std::string::npos) throw ToolError("a connection value holds a zero byte");
  std::string server = t.server, port;
  const std::size_t comma = server.rfind(',');
  if (comma != std::string::npos && !IsSqlServerDriver(t.driver)) {
    port = server.substr(comma + 1);
    server.resize(comma);
  }
  std::string s = "DRIVER=" + BracedValue(t.driver) + ";SERVER=" + BracedValue(server) + ";";
  // Some drivers take a port only bare; digits alone cannot end an attribute.
  if (!port.empty()) {
    if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }))
      throw ToolError("the port in the server \"" + t.server + "\" is not a number");
    s += "PORT=" + port + ";";
  }
  return s + "DATABASE=" + BracedValue(t.database) + ";UID=" + BracedValue(t.login) + ";PWD=" +
         BracedValue(t.password) + ";";
}

}  // namespace tav::tool
