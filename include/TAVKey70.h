/* TAVKey70.h - the interface of TAVKey70.dll for host programs written in C or C++
 * (C89 or later; C++ sees the declarations as extern "C").
 *
 * The library reads the installation's settings from one 4096-byte configuration file,
 * shows the settings dialog that edits it, and scrambles and compares passwords.
 *
 * Conventions shared by every function:
 *  - Text in and out is NUL-terminated 8-bit text in the system ANSI code page; "" is valid.
 *  - Output text goes into buffers that you supply, at least as large as the sizes below;
 *    the library never writes past them.
 *  - Boolean results are TAVKEY70_TRUE (-1, all bits set) or TAVKEY70_FALSE (0), nothing else.
 *  - Call the configuration and dialog functions from one thread (your UI thread), one call
 *    at a time; the cipher functions may be called from any thread at any time.
 *  - Null pointers in place of a text or buffer are outside the contract.
 */
#ifndef TAVKEY70_H
#define TAVKEY70_H

#ifdef __cplusplus
extern "C" {
#endif

/* Every export uses the stdcall (WINAPI) convention, spelled the way each compiler knows it.
 * The native Linux build uses the platform's default. A host may define TAVKEY70_CALL
 * itself before including this header. */
#ifndef TAVKEY70_CALL
#  if !defined(_WIN32)
#    define TAVKEY70_CALL
#  elif defined(_MSC_VER)
#    define TAVKEY70_CALL __stdcall                    /* Microsoft C/C++, clang-cl */
#  elif defined(__GNUC__)
#    define TAVKEY70_CALL __attribute__((__stdcall__)) /* MinGW gcc and clang */
#  else
#    define TAVKEY70_CALL __stdcall                    /* other Windows compilers */
#  endif
#endif

typedef int TAVKey70Bool;    /* TAVKEY70_TRUE or TAVKEY70_FALSE */
typedef void *TAVKey70Window; /* a window handle (HWND); 0 for no window */

#define TAVKEY70_TRUE  (-1)  /* success or true: all bits set */
#define TAVKEY70_FALSE 0     /* failure or false */

#define TAVKEY70_DB_TEXT_SIZE     33   /* smallest size of each of ReadDB's five buffers */
#define TAVKEY70_DRIVER_NAME_SIZE 29   /* smallest size of ReadDriver's buffer */
#define TAVKEY70_PWD_RESULT_SIZE  8193 /* size of the buffer behind EncryptPwd/DecryptPwd results */
#define TAVKEY70_DRIVER_SLOTS     32   /* driver slots 1..32 */

/* Records path as the configuration file and loads it; shows the settings dialog first when
 * no file exists there (may block). Converts a file of the older format and saves it.
 * TRUE when a file exists afterwards and was loaded; FALSE otherwise ("" clears the path). */
TAVKey70Bool TAVKEY70_CALL InitConfigFile(const char *path);

/* Database record index (1 or 2): kind as stored, server, database, login and password
 * decoded, into five buffers of TAVKEY70_DB_TEXT_SIZE bytes. FALSE, writing nothing, when no
 * path is set or index is out of range. Never reads the file. */
TAVKey70Bool TAVKEY70_CALL ReadDB(int index, char *kind, char *server, char *database,
                                  char *login, char *password);

/* Library file name of driver slot index (1..32) into a buffer of TAVKEY70_DRIVER_NAME_SIZE
 * bytes; "" when the slot is not in use. FALSE, writing nothing, when no path is set or index
 * is out of range. */
TAVKey70Bool TAVKEY70_CALL ReadDriver(int index, char *name);

/* Shows the modal settings dialog on its database page over parent (may be 0). TRUE when the
 * user pressed OK and the file was saved; FALSE on cancel, failure, or when no path is set. */
TAVKey70Bool TAVKEY70_CALL ShowConfigProperties(TAVKey70Window parent);

/* As ShowConfigProperties, with the driver-interface page in front. */
TAVKey70Bool TAVKEY70_CALL ShowDriverProperties(TAVKey70Window parent);

/* Scrambled form of plain: always 32 characters. The result lives in a per-thread buffer
 * owned by the library, valid until this thread's next EncryptPwd call; copy it, never free. */
const char *TAVKEY70_CALL EncryptPwd(const char *plain);

/* Plain text of a scrambled text in either form (32 characters, or the older byte-wise
 * form). Per-thread result buffer as for EncryptPwd, separate from it. */
const char *TAVKEY70_CALL DecryptPwd(const char *text);

/* TRUE when plain matches the scrambled text stored (either form), FALSE otherwise. */
TAVKey70Bool TAVKEY70_CALL ComparePwd(const char *plain, const char *stored);

#ifdef __cplusplus
}
#endif

#endif /* TAVKEY70_H */
