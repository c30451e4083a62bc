// The ODBC calls of the connection test, the same on Windows (odbc32) and with unixODBC.
#include "tools/tavcfg/dbTest.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <utility>

#include "tools/tavcfg/system.h"

namespace tav::tool {

namespace {

// Owns one ODBC handle of the given type.
class OdbcHandle {
 public:
  OdbcHandle(SQLSMALLINT type, SQLHANDLE parent) : type_(type) {
    if (!SQL_SUCCEEDED(::SQLAllocHandle(type, parent, &handle_))) handle_ = SQL_NULL_HANDLE;
  }
  ~OdbcHandle() {
    if (handle_ != SQL_NULL_HANDLE) ::SQLFreeHandle(type_, handle_);
  }
  OdbcHandle(const OdbcHandle&) = delete;
  OdbcHandle& operator=(const OdbcHandle&) = delete;
  SQLHANDLE get() const { return handle_; }
  SQLSMALLINT type() const { return type_; }
  bool valid() const { return handle_ != SQL_NULL_HANDLE; }

 private:
  SQLSMALLINT type_;
  SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

// A session opened by SQLDriverConnect, closed on every path out.
struct Connected {
  SQLHDBC dbc;
  ~Connected() { ::SQLDisconnect(dbc); }
};

// The first diagnostic record of a handle, or a text of our own when there is none.
void Diagnose(const OdbcHandle& h, const char* step, DbTestResult& r) {
  SQLCHAR state[6] = {0};
  SQLINTEGER native = 0;
  SQLCHAR text[1024] = {0};
  SQLSMALLINT length = 0;
  if (h.valid() && SQL_SUCCEEDED(::SQLGetDiagRec(h.type(), h.get(), 1, state, &native, text, sizeof text, &length))) {
    r.sqlState = reinterpret_cast<const char*>(state);
    r.message = reinterpret_cast<const char*>(text);
  } else {
    r.message = std::string(step) + " failed and the driver manager said nothing more";
  }
}

// Drivers do not put the password in their messages; should one ever do, it is masked.
void MaskPassword(std::string& text, const std::string& password) {
  if (password.size() < 3) return;
  for (std::size_t at; (at = text.find(password)) != std::string::npos;) text.replace(at, password.size(), "********");
}

void Run(const DbTarget& target, DbTestResult& r) {
  OdbcHandle env(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
  if (!env.valid()) {
    r.message = "the ODBC driver manager could not be started";
    return;
  }
  ::SQLSetEnvAttr(env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  OdbcHandle dbc(SQL_HANDLE_DBC, env.get());
  if (!dbc.valid()) return Diagnose(env, "SQLAllocHandle", r);
  const auto timeout = reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(target.timeoutSeconds));
  ::SQLSetConnectAttr(dbc.get(), SQL_ATTR_LOGIN_TIMEOUT, timeout, 0);
  ::SQLSetConnectAttr(dbc.get(), SQL_ATTR_CONNECTION_TIMEOUT, timeout, 0);

  std::string connection = ConnectionString(target);
  SQLCHAR completed[1024];
  SQLSMALLINT completedLength = 0;
  const SQLRETURN rc = ::SQLDriverConnect(dbc.get(), nullptr, reinterpret_cast<SQLCHAR*>(connection.data()),
                                          static_cast<SQLSMALLINT>(connection.size()), completed, sizeof completed,
                                          &completedLength, SQL_DRIVER_NOPROMPT);
  // The completed string holds the password too; it is never looked at.
  std::fill(std::begin(completed), std::end(completed), SQLCHAR(0));
  std::fill(connection.begin(), connection.end(), '\0');
  if (!SQL_SUCCEEDED(rc)) return Diagnose(dbc, "SQLDriverConnect", r);
  r.connected = true;
  Connected session{dbc.get()};

  OdbcHandle stmt(SQL_HANDLE_STMT, dbc.get());
  if (!stmt.valid()) return Diagnose(dbc, "SQLAllocHandle", r);
  ::SQLSetStmtAttr(stmt.get(), SQL_ATTR_QUERY_TIMEOUT, timeout, 0);
  SQLCHAR query[] = "SELECT 1";
  if (!SQL_SUCCEEDED(::SQLExecDirect(stmt.get(), query, SQL_NTS))) return Diagnose(stmt, "SELECT 1", r);
  if (!SQL_SUCCEEDED(::SQLFetch(stmt.get()))) return Diagnose(stmt, "fetching the result", r);
  SQLCHAR value[64] = {0};
  SQLLEN indicator = 0;
  if (!SQL_SUCCEEDED(::SQLGetData(stmt.get(), 1, SQL_C_CHAR, value, sizeof value, &indicator)))
    return Diagnose(stmt, "reading the result", r);
  r.value = indicator == SQL_NULL_DATA ? "NULL" : reinterpret_cast<const char*>(value);
  r.queried = true;
}

}  // namespace

DbTestResult TestDatabaseConnection(const DbTarget& target) {
  DbTestResult r;
  const std::uint64_t start = sys::MonotonicMilliseconds();
  Run(target, r);
  r.milliseconds = static_cast<long long>(sys::MonotonicMilliseconds() - start);
  MaskPassword(r.message, target.password);
  return r;
}

}  // namespace tav::tool
