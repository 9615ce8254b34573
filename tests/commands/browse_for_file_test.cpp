/*
 * Runs BrowseForFile against real temporary folders and a fake user interface whose answer to the
 * dialog is set beforehand. The browsing tests store a search folder in QORVINTA.INI or leave it
 * out, then look at the dialog as the fake saw it, at the name and result boxes, or at the working
 * directory. The dialog belongs to the fixture, so what one browse leaves in it is there for the
 * next.
 */
#include "commands/browse_for_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/fake_user_interface.h"
#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

namespace fs = std::filesystem;
using testing::FakeUserInterface;
using testing::TempDir;

class BrowseForFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ConfigureOpenDialog(dialog);
    fs::create_directory(data.Name("DATA"));
    // Both boxes start with text in them, so that a box that was emptied differs from one that was
    // left alone.
    ui.result = "これはテキスト(TXT)ファイルです。";
    ui.file_name = "typed";
  }
  // A choice moves the working directory of the whole process into DATA; it is put back before the
  // members holding the temporary folders are destroyed.
  void TearDown() override { fs::current_path(start); }

  std::string Folder() const { return settings.path().string() + "/"; }
  void StoreSearchFolder(const std::string& folder) {
    settings.Write("QORVINTA.INI", "[Dir]\nDir=" + folder + "\n");
  }
  void Browse() { BrowseForFile(ui, dialog, Folder(), Folder()); }

  const fs::path start = fs::current_path();
  TempDir settings;
  TempDir data;
  TOpenDialog dialog;
  FakeUserInterface ui;
};

TEST_F(BrowseForFileTest, DialogListsEveryFileWithoutReadOnlyBox) {
  EXPECT_EQ(dialog.Filter, "すべてのファイル|*.*");
  EXPECT_EQ(dialog.Options, 4u);
}

TEST_F(BrowseForFileTest, StartsInTheStoredFolderAndPutsTheChoiceIntoTheNameBox) {
  StoreSearchFolder(data.Name("DATA") + "/");
  const std::string chosen = data.Name("DATA") + "/REPORT.DOC";
  ui.dialog_choice = chosen;
  Browse();
  ASSERT_EQ(ui.dialogs_seen.size(), 1u);
  EXPECT_EQ(ui.dialogs_seen[0].InitialDir, data.Name("DATA") + "/");
  EXPECT_EQ(ui.dialogs_seen[0].FileName, "");
  EXPECT_EQ(ui.file_name, chosen);
  EXPECT_EQ(ui.result, "");
  EXPECT_EQ(fs::current_path(), fs::path(data.Name("DATA")));

  // The next browse starts from the last choice.
  ui.dialog_choice.reset();
  Browse();
  EXPECT_EQ(ui.dialogs_seen[1].FileName, chosen);
}

TEST_F(BrowseForFileTest, CancelKeepsTheNameAndEmptiesTheResult) {
  StoreSearchFolder(data.Name("DATA"));
  Browse();
  EXPECT_EQ(ui.file_name, "typed");
  EXPECT_EQ(ui.result, "");
  EXPECT_EQ(ui.result_writes, 1);
  EXPECT_EQ(fs::current_path(), start);
}

TEST_F(BrowseForFileTest, MissingFolderOrSettingsLeaveTheStartFolderAsItWas) {
  StoreSearchFolder(data.Name("DATA"));
  Browse();
  EXPECT_EQ(ui.dialogs_seen.back().InitialDir, data.Name("DATA"));

  // A folder that is gone and an empty entry both leave InitialDir as the browse above set it.
  for (const std::string& stored : {data.Name("gone") + "/", std::string()}) {
    StoreSearchFolder(stored);
    Browse();
    EXPECT_EQ(ui.dialogs_seen.back().InitialDir, data.Name("DATA")) << stored;
  }

  fs::remove(Folder() + "QORVINTA.INI");
  // The shared dialog still holds DATA; only a new one can show that nothing is put in without a
  // settings file.
  TOpenDialog fresh;
  BrowseForFile(ui, fresh, Folder(), Folder());
  EXPECT_EQ(ui.dialogs_seen.back().InitialDir, "");
  EXPECT_FALSE(fs::exists(Folder() + "QORVINTA.INI"));  // neither read nor created
}

TEST_F(BrowseForFileTest, NoStoredFolderFallsBackToTheProgramFolder) {
  // The file is there but has no Dir entry, which gives the program folder, unlike the empty entry
  // in the test above.
  settings.Write("QORVINTA.INI", std::string("[Location]\ntop=1\n"));
  Browse();
  EXPECT_EQ(ui.dialogs_seen.back().InitialDir, Folder());
}

TEST_F(BrowseForFileTest, NameOfAFileThatDoesNotExistIsAccepted) {
  ui.dialog_choice = data.Name("DATA") + "/新しい ファイル";
  Browse();
  EXPECT_EQ(ui.file_name, data.Name("DATA") + "/新しい ファイル");
}

}  // namespace
}  // namespace qorvinta
