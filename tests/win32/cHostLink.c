/* A host program in plain C that links only against the import library (TAVKey70::import)
 * and calls every export by the header's declarations: it fails to link when the import
 * library lacks a name or has the wrong argument size, and fails to start when it binds a name
 * that TAVKey70.dll does not export. Then a few results that need no configuration file.
 * Exit code 0 when all is well; otherwise the number of the first check that failed. */
#include <stdio.h>
#include <string.h>

#include "TAVKey70.h"

#define CHECK(number, condition)                                   \
  do {                                                             \
    if (!(condition)) {                                            \
      printf("check %d failed: %s\n", (number), #condition);       \
      return (number);                                             \
    }                                                              \
  } while (0)

/* Five ReadDB buffers filled with a marker, to see that a refused call writes nothing. */
struct DbBuffers {
  char text[5][TAVKEY70_DB_TEXT_SIZE];
};

static void Mark(struct DbBuffers *b) { memset(b, '#', sizeof *b); }

static int IsMarked(const struct DbBuffers *b) {
  const char *p = (const char *)b;
  size_t i;
  for (i = 0; i < sizeof *b; ++i)
    if (p[i] != '#') return 0;
  return 1;
}

static int ReadDbInto(int index, struct DbBuffers *b) {
  return ReadDB(index, b->text[0], b->text[1], b->text[2], b->text[3], b->text[4]);
}

int main(void) {
  static const char *const plains[] = {"", "a", "Demo#2024", "0123456789abcdef", "\xC3\xDC\xC2\xEB"};
  struct DbBuffers db;
  char driver[TAVKEY70_DRIVER_NAME_SIZE];
  char scrambled[TAVKEY70_PWD_RESULT_SIZE];
  size_t i;

  /* No path set yet: refused, nothing written. */
  Mark(&db);
  CHECK(1, ReadDbInto(1, &db) == TAVKEY70_FALSE);
  CHECK(2, IsMarked(&db));
  memset(driver, '#', sizeof driver);
  CHECK(3, ReadDriver(1, driver) == TAVKEY70_FALSE && driver[0] == '#');
  CHECK(4, ShowConfigProperties(0) == TAVKEY70_FALSE);
  CHECK(5, ShowDriverProperties(0) == TAVKEY70_FALSE);

  for (i = 0; i < sizeof plains / sizeof plains[0]; ++i) {
    const char *result = EncryptPwd(plains[i]);
    CHECK(10, result != NULL && strlen(result) == 32);
    strcpy(scrambled, result);
    result = DecryptPwd(scrambled);
    CHECK(11, result != NULL && strcmp(result, plains[i]) == 0);
    CHECK(12, ComparePwd(plains[i], scrambled) == TAVKEY70_TRUE);
    CHECK(13, ComparePwd("not the password", scrambled) == TAVKEY70_FALSE);
  }

  /* "" clears the path without a dialog; ReadDB is still refused afterwards. */
  CHECK(20, InitConfigFile("") == TAVKEY70_FALSE);
  Mark(&db);
  CHECK(21, ReadDbInto(2, &db) == TAVKEY70_FALSE);
  CHECK(22, IsMarked(&db));

  puts("C host: linked against the import library; all checks passed");
  return 0;
}
