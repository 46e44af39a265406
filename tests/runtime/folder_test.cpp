// The folder of a file name: absolute, whatever the current folder does later.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <filesystem>

#include "runtime/text/Folder.h"
#include "tests/TestSupport.h"

namespace {

std::string CurrentFolder() {
  char cwd[PATH_MAX];
  return ::getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) : std::string();
}

TEST(FolderOf, IsAbsoluteAndTakesARelativeNameUnderTheCurrentFolder) {
  EXPECT_EQ(rt::FolderOf("/data/list.txt"), "/data");
  EXPECT_EQ(rt::FolderOf("/list.txt"), "/");
  const std::string here = CurrentFolder();
  ASSERT_FALSE(here.empty());
  EXPECT_EQ(rt::FolderOf("list.txt"), here);
  EXPECT_EQ(rt::FolderOf(""), here);
  EXPECT_EQ(rt::FolderOf("sub/list.txt"), (here == "/" ? "" : here) + "/sub");
}

TEST(FolderOf, GivesTheFolderAsWrittenWhenTheCurrentFolderIsGone) {
  const std::string saved = CurrentFolder();
  ASSERT_FALSE(saved.empty());
  {
    testing_support::ScratchDir dir;
    const std::filesystem::path gone = dir.Path() / "gone";
    std::filesystem::create_directory(gone);
    ASSERT_EQ(::chdir(gone.c_str()), 0);
    std::filesystem::remove(gone);
    EXPECT_EQ(rt::FolderOf("list.txt"), ".");
    EXPECT_EQ(rt::FolderOf("sub/list.txt"), "sub");
    EXPECT_EQ(rt::FolderOf("/data/list.txt"), "/data");
    ASSERT_EQ(::chdir(saved.c_str()), 0);
  }
}

}  // namespace
