// The database connection test: one connection through the system's ODBC driver manager
// (the Windows one in tavcfg.exe, unixODBC natively) with a record's values, and one trivial
// query. The password goes into the connection string only, never into any output.
#pragma once

#include <string>
#include <string_view>

namespace tav::tool {

struct DbTarget {
  std::string driver;  // ODBC driver name, as the driver manager lists it
  std::string server, database, login, password;  // in the driver manager's text encoding
  int timeoutSeconds = 15;
};

// The ODBC driver for a record's kind, matched on the kind's first word ("MSS Microsoft SQL
// Server" -> "SQL Server"); empty when the kind is not known.
std::string DriverForKind(std::string_view kind);

// One value of a connection string: always in braces, a '}' doubled, so that no value can
// end its attribute early and add attributes of its own (a password holding ";" or "}").
std::string BracedValue(std::string_view value);

// DRIVER, SERVER, DATABASE, UID and PWD, every value braced. Except for SQL Server drivers,
// which take "host,port" as the server themselves, a server "host,port" is given as SERVER
// and PORT (bare: digits only). Throws ToolError for a value holding a zero byte or a port
// that is not a number.
std::string ConnectionString(const DbTarget& target);

struct DbTestResult {
  bool connected = false;
  bool queried = false;
  std::string value;     // what the query returned
  std::string sqlState;  // the first diagnostic record's, on failure
  std::string message;   // the driver's text, the password masked should it appear
  long long milliseconds = 0;
};

// Connects, runs "SELECT 1" and disconnects; never throws for what the database says.
DbTestResult TestDatabaseConnection(const DbTarget& target);

}  // namespace tav::tool
