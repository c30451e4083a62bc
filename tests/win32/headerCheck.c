/* Compiled as C and as C++ by each compiler a host may use, with warnings as errors: the
 * header must be accepted, and on Windows every export must carry the stdcall convention,
 * which is spelled here independently of the header - a declaration with another convention
 * makes its initialisation below a type error. */
#include "TAVKey70.h"

#if defined(_WIN32)
#  define EXPECTED_CALL __stdcall
#else
#  define EXPECTED_CALL
#endif

/* A table with external linkage, so that nothing is unused. */
struct HeaderCheckExports {
  TAVKey70Bool (EXPECTED_CALL *initConfigFile)(const char *);
  TAVKey70Bool (EXPECTED_CALL *readDb)(int, char *, char *, char *, char *, char *);
  TAVKey70Bool (EXPECTED_CALL *readDriver)(int, char *);
  TAVKey70Bool (EXPECTED_CALL *showConfig)(TAVKey70Window);
  TAVKey70Bool (EXPECTED_CALL *showDriver)(TAVKey70Window);
  const char *(EXPECTED_CALL *encryptPwd)(const char *);
  const char *(EXPECTED_CALL *decryptPwd)(const char *);
  TAVKey70Bool (EXPECTED_CALL *comparePwd)(const char *, const char *);
  int sizes[5];
};
extern struct HeaderCheckExports headerCheckExports;
struct HeaderCheckExports headerCheckExports = {
  InitConfigFile, ReadDB, ReadDriver, ShowConfigProperties, ShowDriverProperties,
  EncryptPwd, DecryptPwd, ComparePwd,
  {TAVKEY70_DB_TEXT_SIZE, TAVKEY70_DRIVER_NAME_SIZE, TAVKEY70_PWD_RESULT_SIZE, TAVKEY70_DRIVER_SLOTS,
   TAVKEY70_TRUE + TAVKEY70_FALSE}
};

#ifdef __cplusplus
/* Declaring them again with C linkage is an error if the header gave them C++ linkage. */
extern "C" {
TAVKey70Bool TAVKEY70_CALL InitConfigFile(const char *);
TAVKey70Bool TAVKEY70_CALL ReadDB(int, char *, char *, char *, char *, char *);
TAVKey70Bool TAVKEY70_CALL ReadDriver(int, char *);
TAVKey70Bool TAVKEY70_CALL ShowConfigProperties(TAVKey70Window);
TAVKey70Bool TAVKEY70_CALL ShowDriverProperties(TAVKey70Window);
const char *TAVKEY70_CALL EncryptPwd(const char *);
const char *TAVKEY70_CALL DecryptPwd(const char *);
TAVKey70Bool TAVKEY70_CALL ComparePwd(const char *, const char *);
}
#endif
