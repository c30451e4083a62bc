// EditConfigFile without a window system: the image prepared from the file or the default,
// the form filled from it, a user played by the modal runner, and what OK stores and saves.
#include "store/configDialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "TAVKey70.h"
#include "configBuilder.h"
#include "libraryState.h"
#include "forms/frmConfigProperties.h"
#include "platform/files.h"
#include "store/unitKeyFileExports.h"
#include "unprivileged.h"

namespace {

using tav::TConfigPropertiesForm;
using tavtest::ConfigBuilder;
using tavtest::TempFolder;

// Bytes missing at the end stay zero and bytes past the image's size are dropped, so a file of the
// wrong length is no error here.
tav::ImageBytes ImageOf(const std::string& bytes) {
  tav::ImageBytes image{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), image.size()), image.begin());
  return image;
}

// Plays the user of one dialog: looks at the filled form, changes it, closes it.
class DialogUser {
 public:
  // The form's state is recorded before act runs, so the members show what the library filled in
  // and not what the user then changed. The runner keeps a pointer to this object, which therefore
  // has to stay in place until its destructor takes the runner out.
  explicit DialogUser(std::function<int(TConfigPropertiesForm&)> act)
      : previous_(tav::SetModalRunner([this, act](tav::TCustomForm& form) {
          ++shown;
          // Throws std::bad_cast if some other form is shown, so the wrong dialog cannot pass
          // unnoticed.
          auto& dialog = dynamic_cast<TConfigPropertiesForm&>(form);
          page = dialog.PageControl->ActivePageIndex();
          parentWindow = dialog.ParentWindow();
          server = dialog.edSrvName->Text();
          database = dialog.edDBName->Text();
          login = dialog.edUserName->Text();
          password = dialog.edUserPwd->Text();
          passwordModified = dialog.edUserPwd->Modified();
          // Rows are appended, while the members above are overwritten: after two dialogs, rows
          // holds those of both and the rest only what the last one showed.
          for (const auto& row : dialog.DriverRows()) rows.push_back({row.edit->Text(), row.check->Checked()});
          return act(dialog);
        })) {}
  ~DialogUser() { tav::SetModalRunner(previous_); }

  int shown = 0;
  // The starting values of page, parentWindow and passwordModified differ from what the tests
  // expect, so a check on them passes only if the runner has really filled them in.
  int page = -1;
  std::uintptr_t parentWindow = 1;
  std::string server, database, login, password;
  bool passwordModified = true;
  std::vector<tav::DriverSlotValue> rows;

 private:
  tav::ModalRunner previous_;
};

// What a user's typing does to an edit box.
void Type(tav::TEdit& edit, const std::string& text) {
  edit.SetText(text);
  // SetText leaves this flag alone, so it has to be set here. It is what tells a typed password
  // from the placeholder put in by the program.
  edit.SetModified(true);
}

int Ok(TConfigPropertiesForm&) { return tav::mrOk; }
int Cancel(TConfigPropertiesForm&) { return tav::mrCancel; }

class EditConfigFileTest : public tavtest::LibraryState {
 protected:
  // Calls the routine itself and not an export, so its errors reach the test as exceptions.
  bool Edit(std::uintptr_t parentWnd, int page) { return tav::EditConfigFile(path, image, parentWnd, page); }

  // A file with every part set, to see what the dialog keeps.
  static ConfigBuilder FullFile() {
    // Fills the bytes that no field covers with something other than zero, so that a save which
    // clears them is noticed.
    ConfigBuilder b(0x5A);
    b.Tag("8000").Kind(1, "ORA Oracle").Credentials(1, "srv", "db", "sa", "secret");
    b.Kind(2, "MSS Microsoft SQL Server").Credentials(2, "srv2", "db2", "u2", "p2");
    // Odd slots are on, with all bits of the flag set, and even ones are off. All 32 are filled
    // although the dialog shows only seven, so that the tests can see the others kept.
    for (int slot = 1; slot <= 32; ++slot) b.Slot(slot, "drv" + std::to_string(slot) + ".dll", slot % 2 ? 0xFFFFFFFF : 0);
    return b;
  }
  std::string FileBytes() const { return tavtest::ReadAll(path); }
  bool FileExists() const { return std::filesystem::exists(path); }

  // Has to come before path, whose initialiser uses it.
  TempFolder folder;
  std::string path = folder.File("TAVKey70.cfg");
  // The image that Edit works on. Tests that go through the exports look at tav::ConfigImage
  // instead.
  tav::ImageBytes image{};
};

TEST_F(EditConfigFileTest, WithoutAPathShowsNothing) {
  path.clear();
  DialogUser user(Ok);
  EXPECT_FALSE(Edit(0, 0));
  EXPECT_FALSE(Edit(0, 1));
  EXPECT_EQ(user.shown, 0);
}

TEST_F(EditConfigFileTest, NewFileOpensEmptyAndOkCreatesIt) {
  DialogUser user([](TConfigPropertiesForm& f) {
    Type(*f.edSrvName, "192.168.0.9");
    Type(*f.edDBName, "tav");
    Type(*f.edUserName, "sa");
    Type(*f.edUserPwd, "pw");
    // Rows count from 0 and slots from 1, so row 2 is slot 3 in the checks below.
    Type(*f.DriverRows()[2].edit, "shutdown.dll");
    f.DriverRows()[2].check->SetChecked(true);
    return tav::mrOk;
  });
  EXPECT_TRUE(Edit(0, 0));
  EXPECT_EQ(user.shown, 1);
  EXPECT_EQ(user.server, "");
  EXPECT_EQ(user.database, "");
  EXPECT_EQ(user.login, "");
  // The placeholder is shown even when no password is stored, so the box does not tell whether
  // there is one.
  EXPECT_EQ(user.password, "********");
  EXPECT_FALSE(user.passwordModified);
  EXPECT_EQ(user.rows, std::vector<tav::DriverSlotValue>(7));
  EXPECT_EQ(user.parentWindow, 0u);

  ASSERT_TRUE(FileExists());
  tav::ImageBytes saved = ImageOf(FileBytes());
  // The user typed no kind; it comes from the default image.
  EXPECT_EQ(tav::ReadDBRecord(1, saved),
            (tav::DBRecordTexts{"MSS Microsoft SQL Server", "192.168.0.9", "tav", "sa", "pw"}));
  EXPECT_EQ(tav::ReadDriverSlot(3, saved), (tav::DriverSlotValue{"shutdown.dll", true}));
  // Every byte outside record 1's cipher fields and the edited slot is the default image's.
  tav::ImageBytes expected;
  tav::NewConfigImage(expected);
  tav::WriteDBRecord(1, tav::ReadDBRecord(1, saved), expected);
  tav::WriteDriverSlot(3, "shutdown.dll", true, expected);
  // Record 1 starts at byte 1024 and its four cipher fields take offsets 32 to 159. Enciphering
  // the same text twice gives different bytes, so these are copied from the saved file; their
  // texts were already compared above.
  for (int f = 32; f < 160; ++f) expected[1024 + f] = saved[1024 + f];  // random cipher filler
  EXPECT_TRUE(tavtest::SameBytes(tavtest::AsBytes(saved), tavtest::AsBytes(expected)));
}

TEST_F(EditConfigFileTest, CancelOnANewFileWritesNothingButLeavesTheDefaultImage) {
  // Puts rubbish into the image first. Record 2 starts at byte 1536, and the 0 expected there
  // shows that the default image replaced the old content even though the dialog was cancelled.
  image.fill(0xEE);
  DialogUser user([](TConfigPropertiesForm& f) {
    Type(*f.edSrvName, "typed");
    return tav::mrCancel;
  });
  EXPECT_FALSE(Edit(0, 0));
  EXPECT_FALSE(FileExists());
  EXPECT_EQ(tav::ReadDBRecord(1, image), (tav::DBRecordTexts{"MSS Microsoft SQL Server", "", "", "", ""}));
  EXPECT_EQ(image[1024 + 512], 0) << "record 2 of the default image";
}

// A file that is there but cannot be read is an error, never taken for a missing one: the
// dialog is not shown and the file keeps its bytes.
TEST_F(EditConfigFileTest, AFileThatCannotBeReadFailsWithoutShowingTheDialog) {
  FullFile().WriteTo(path);
  const std::string before = FileBytes();
  ASSERT_EQ(::chmod(path.c_str(), 0200), 0);  // write only
  // The superuser can read a file whatever its mode, so the attempt runs without those rights. The
  // code returned is 0 for a FileError with no dialog shown, 1 for a FileError after one was
  // shown, and 2 when no FileError came.
  const int code = tavtest::RunUnprivileged([&] {
    DialogUser user(Ok);
    try {
      Edit(0, 0);
    } catch (const tav::files::FileError&) {
      return user.shown == 0 ? 0 : 1;
    }
    return 2;
  });
  ::chmod(path.c_str(), 0644);
  EXPECT_EQ(code, 0);
  // The mode was put back first, because ReadAll would get nothing from a file it may not open.
  EXPECT_EQ(FileBytes(), before);
}

TEST_F(EditConfigFileTest, AnyCloseButOkWritesNothing) {
  // Only mrOk saves. The other numbers make sure that the test is for OK itself and not merely for
  // anything but cancel.
  for (int result : {tav::mrCancel, tav::mrNone, 3, 7, -1}) {
    FullFile().WriteTo(path);
    const std::string before = FileBytes();
    DialogUser user([result](TConfigPropertiesForm& f) {
      Type(*f.edSrvName, "changed");
      f.DriverRows()[0].check->SetChecked(false);
      return result;
    });
    EXPECT_FALSE(Edit(0, 0)) << result;
    EXPECT_EQ(FileBytes(), before) << result;
    // What the user types stays in the form's controls until OK, so "changed" never reaches the
    // image.
    EXPECT_EQ(tav::ReadDBRecord(1, image).server, "srv") << "the image stays as loaded";
  }
}

TEST_F(EditConfigFileTest, OkWithoutChangesKeepsEverythingNotEdited) {
  const ConfigBuilder file = FullFile();
  file.WriteTo(path);
  DialogUser user(Ok);
  ASSERT_TRUE(Edit(0, 0));
  EXPECT_EQ(user.server, "srv");
  EXPECT_EQ(user.database, "db");
  EXPECT_EQ(user.login, "sa");
  EXPECT_EQ(user.password, "********") << "the stored password is never shown";
  EXPECT_EQ(user.rows[0], (tav::DriverSlotValue{"drv1.dll", true}));
  EXPECT_EQ(user.rows[1], (tav::DriverSlotValue{"drv2.dll", false}));

  const std::string saved = FileBytes();
  const std::string before = file.Bytes();
  // Stops here on a wrong length, since substr below throws when its start lies past the end.
  ASSERT_EQ(saved.size(), 4096u);
  EXPECT_EQ(tav::ReadDBRecord(1, ImageOf(saved)),
            (tav::DBRecordTexts{"ORA Oracle", "srv", "db", "sa", "secret"}));
  // Record 1 outside its five fields, record 2, every slot, the reserved part, byte for byte.
  EXPECT_TRUE(tavtest::SameBytes(saved.substr(0, 1024 + 32), before.substr(0, 1024 + 32)));
  // The gap between the two comparisons, bytes 1056 to 1183, is the enciphered part of record 1.
  // OK writes it anew with other filler, so it is compared only as text.
  EXPECT_TRUE(tavtest::SameBytes(saved.substr(1024 + 160), before.substr(1024 + 160)));
}

// A host loaded the file at start, another program has rewritten it since: the dialog shows
// and keeps the file as it is now, not the record the process's image still holds.
TEST_F(EditConfigFileTest, StartsFromTheFileAsItIsNowNotFromTheImageLoadedBefore) {
  ConfigBuilder earlier;
  earlier.Tag("8000").Kind(1, "OLD kind").Credentials(1, "old-srv", "old-db", "old-sa", "old-pw");
  earlier.WriteTo(path);
  // Loads the earlier file into tav::ConfigImage and sets the path that ShowConfigProperties uses.
  // As the file exists, no first-run prompt comes up, and no user is needed yet.
  ASSERT_EQ(InitConfigFile(path.c_str()), TAVKEY70_TRUE);
  FullFile().WriteTo(path);

  DialogUser user(Ok);
  ASSERT_EQ(ShowConfigProperties(nullptr), TAVKEY70_TRUE);
  EXPECT_EQ(user.server, "srv");
  EXPECT_EQ(user.login, "sa");
  const tav::DBRecordTexts current{"ORA Oracle", "srv", "db", "sa", "secret"};
  EXPECT_EQ(tav::ReadDBRecord(1, tav::ConfigImage), current);
  EXPECT_EQ(tav::ReadDBRecord(1, ImageOf(FileBytes())), current) << "OK writes back what was read now";
}

TEST_F(EditConfigFileTest, PasswordRules) {
  // What decides is the modified flag, not the text. Eight asterisks keep the old password when
  // the program set them but become the new one when typed. An emptied box stores an empty
  // password and does not mean unchanged.
  struct Case {
    const char* what;
    std::function<void(tav::TEdit&)> edit;
    std::string stored;
  } cases[] = {
      {"untouched", [](tav::TEdit&) {}, "secret"},
      {"placeholder set by the program", [](tav::TEdit& e) { e.SetText("********"); }, "secret"},
      {"typed again as eight asterisks", [](tav::TEdit& e) { Type(e, "********"); }, "********"},
      {"emptied", [](tav::TEdit& e) { Type(e, ""); }, ""},
      {"new password", [](tav::TEdit& e) { Type(e, "n3w"); }, "n3w"},
      {"sixteen bytes", [](tav::TEdit& e) { Type(e, "0123456789abcdef"); }, "0123456789abcdef"},
  };
  for (const Case& c : cases) {
    FullFile().WriteTo(path);
    DialogUser user([&](TConfigPropertiesForm& f) {
      c.edit(*f.edUserPwd);
      return tav::mrOk;
    });
    ASSERT_TRUE(Edit(0, 0)) << c.what;
    EXPECT_EQ(tav::ReadDBRecord(1, ImageOf(FileBytes())).password, c.stored) << c.what;
  }
}

TEST_F(EditConfigFileTest, DriverPageOpensInFrontAndOkStoresBothPages) {
  FullFile().WriteTo(path);
  DialogUser user([](TConfigPropertiesForm& f) {
    f.PageControl->SetActivePageIndex(0);  // the database page can still be shown
    Type(*f.edDBName, "other");
    // Row 6 is slot 7, which is on already, so changing only the name must leave it on.
    Type(*f.DriverRows()[6].edit, "ring.dll");
    return tav::mrOk;
  });
  ASSERT_TRUE(Edit(0, 1));
  // The page was recorded before the user switched to page 0, so this is the one the dialog opened
  // with.
  EXPECT_EQ(user.page, 1);
  const tav::ImageBytes saved = ImageOf(FileBytes());
  EXPECT_EQ(tav::ReadDBRecord(1, saved).database, "other");
  EXPECT_EQ(tav::ReadDriverSlot(7, saved), (tav::DriverSlotValue{"ring.dll", true}));
}

TEST_F(EditConfigFileTest, ClearedCheckBoxKeepsTheName) {
  FullFile().WriteTo(path);
  DialogUser user([](TConfigPropertiesForm& f) {
    // Slot 1 starts on and slot 2 off, so each box is turned round. The kept name shows only
    // through ReadDriverSlot, as the ReadDriver export gives an empty name for a slot that is off.
    f.DriverRows()[0].check->SetChecked(false);
    f.DriverRows()[1].check->SetChecked(true);
    return tav::mrOk;
  });
  ASSERT_TRUE(Edit(0, 1));
  const tav::ImageBytes saved = ImageOf(FileBytes());
  EXPECT_EQ(tav::ReadDriverSlot(1, saved), (tav::DriverSlotValue{"drv1.dll", false}));
  EXPECT_EQ(tav::ReadDriverSlot(2, saved), (tav::DriverSlotValue{"drv2.dll", true}));
  EXPECT_EQ(tav::ReadDriverSlot(8, saved), (tav::DriverSlotValue{"drv8.dll", false})) << "slot 8 untouched";
}

TEST_F(EditConfigFileTest, WritesBackAtMostWhatTheFieldsHold) {
  FullFile().WriteTo(path);
  // Texts the windows would refuse, set by the program: the write-back still cuts them as
  // the fields do, never past them.
  DialogUser user([](TConfigPropertiesForm& f) {
    Type(*f.edSrvName, std::string(40, 's'));
    // Set without the modified flag and still stored: unlike the password, a driver name is taken
    // from its box in any case.
    f.DriverRows()[3].edit->SetText(std::string(40, 'd'));
    return tav::mrOk;
  });
  ASSERT_TRUE(Edit(0, 0));
  const tav::ImageBytes saved = ImageOf(FileBytes());
  EXPECT_EQ(tav::ReadDBRecord(1, saved).server, std::string(16, 's'));
  // A name of 28 bytes fills its field and leaves no room for a closing zero, so reading has to
  // stop at the field's width and not run on into the flag behind it.
  EXPECT_EQ(tav::ReadDriverSlot(4, saved).name, std::string(28, 'd'));
}

TEST_F(EditConfigFileTest, AParentThatIsNoWindowIsNotTaken) {
  DialogUser user(Cancel);
  // The dialog is still shown, only without a parent; the 0 recorded below replaces the starting
  // value of 1.
  EXPECT_FALSE(Edit(0x4242, 0));
  EXPECT_EQ(user.parentWindow, 0u);
}

// The routine hands its errors to its callers; the dialog exports turn them into 0.
TEST_F(EditConfigFileTest, ASaveThatFailsReportsFalseWithTheImageEdited) {
  std::filesystem::create_directory(path);  // a folder where the file should go
  DialogUser user([](TConfigPropertiesForm& f) {
    Type(*f.edSrvName, "edited");
    return tav::mrOk;
  });
  // The edits go into the image before the save is tried, so after a failed save the image holds
  // them although the file does not.
  EXPECT_THROW(Edit(0, 0), tav::files::FileError);
  EXPECT_EQ(tav::ReadDBRecord(1, image).server, "edited");

  // Sets the path directly, without InitConfigFile, and repeats the run through the export, which
  // edits tav::ConfigImage and not the fixture's image.
  tav::ConfigFilePath = path;
  EXPECT_EQ(ShowConfigProperties(nullptr), TAVKEY70_FALSE);
  EXPECT_EQ(tav::ReadDBRecord(1, tav::ConfigImage).server, "edited");
  EXPECT_EQ(user.shown, 2);
}

TEST_F(EditConfigFileTest, AnErrorInsideTheDialogIsFalse) {
  FullFile().WriteTo(path);
  const std::string before = FileBytes();
  // The return type has to be spelled out: a body that only throws would be deduced as void, which
  // does not fit a function returning int.
  DialogUser user([](TConfigPropertiesForm&) -> int { throw std::runtime_error("broken window"); });
  // The error passes through the runner and EditConfigFile unchanged, and leaves before anything
  // is saved.
  EXPECT_THROW(Edit(0, 0), std::runtime_error);
  EXPECT_EQ(FileBytes(), before);

  tav::ConfigFilePath = path;
  EXPECT_EQ(ShowConfigProperties(nullptr), TAVKEY70_FALSE);
  EXPECT_EQ(ShowDriverProperties(nullptr), TAVKEY70_FALSE);
  EXPECT_EQ(FileBytes(), before);
}

}  // namespace
