#include "generate/folder_window.h"

#include <gtest/gtest.h>

#include "platform/driving.h"
#include "platform/form.h"
#include "platform/process.h"

namespace {

namespace driving = platform::driving;
using Texts = std::vector<std::u16string>;

// Stands in for the folder dialog and the process start, recording what reached them.
class FolderWindowTest : public testing::Test {
 protected:
  platform::Form& open() {
    generate::FolderWindowEdges edges;
    edges.browseFolderPath = [this](platform::Form& owner, const std::u16string& title) {
      EXPECT_EQ(&owner, window_);
      browseTitles_.push_back(title);
      std::u16string answer = folderAnswers_.front();
      folderAnswers_.erase(folderAnswers_.begin());
      return answer;
    };
    edges.startProcess = [this](const platform::ProcessStart& start) {
      starts_.push_back(start);
      return startSucceeds_;
    };
    window_ = &generate::ShowFolderWindow(std::move(edges));
    return *window_;
  }

  void chooseFolder(std::u16string answer) {
    folderAnswers_.push_back(std::move(answer));
    driving::ChooseMenuCommand(*window_);
  }

  void typeTexts(std::u16string_view name, std::u16string_view desc, std::u16string_view author) {
    driving::Type(*window_, "EName", name);
    driving::Type(*window_, "EDesc", desc);
    driving::Type(*window_, "DAuthor", author);
  }

  std::u16string toolPath() {
    return platform::ApplicationFolder() + platform::PathSeparator() + u"datutil.exe";
  }

  platform::Form* window_ = nullptr;
  Texts folderAnswers_;
  Texts browseTitles_;
  std::vector<platform::ProcessStart> starts_;
  bool startSucceeds_ = true;
};

TEST_F(FolderWindowTest, OpensLaidOutAsDesigned) {
  open();
  const driving::WindowTraits traits = driving::Traits(*window_);
  EXPECT_EQ(traits.caption, u"Generate From Folder");
  EXPECT_EQ(traits.clientWidth, 277);  // 4152 x 2940 twips
  EXPECT_EQ(traits.clientHeight, 196);
  EXPECT_TRUE(traits.resizable);
  EXPECT_TRUE(traits.minimizeButton && traits.maximizeButton && traits.closeButton);
  EXPECT_TRUE(traits.inTaskbar);
  EXPECT_TRUE(traits.hasMenuBar);
  EXPECT_EQ(traits.menuBarCommand, u"Choose Folder for Dat Creation");

  const struct {
    const char* name;
    driving::PixelRect place;
  } controls[] = {{"EName", {8, 16, 217, 19}},
                  {"EDesc", {8, 56, 217, 19}},
                  {"DAuthor", {8, 96, 217, 19}},
                  {"Command1", {8, 120, 65, 25}}};
  for (const auto& control : controls) {
    EXPECT_EQ(driving::ControlRect(*window_, control.name), control.place) << control.name;
    EXPECT_FALSE(driving::IsTextClipped(*window_, control.name)) << control.name;
  }
  for (const char* label : {"Label1", "Label2", "Label3"}) {
    EXPECT_FALSE(driving::IsTextClipped(*window_, label)) << label;
  }
  EXPECT_EQ(window_->control("Label3").text(), u"Author (That's You)");
  EXPECT_FALSE(driving::IsDefaultButton(*window_, "Command1"));
}

TEST_F(FolderWindowTest, TabVisitsTheBoxesAndGenerateInOrderStartingInEmulatorName) {
  open();
  const char* order[] = {"EName", "Command1", "EDesc", "DAuthor", "EName"};
  EXPECT_EQ(driving::FocusedControl(*window_), order[0]);
  for (size_t i = 1; i < std::size(order); ++i) {
    driving::PressKey(*window_, driving::Key::Tab);
    EXPECT_EQ(driving::FocusedControl(*window_), order[i]);
  }
}

TEST_F(FolderWindowTest, GenerateBeforeAnyFolderOnlyReminds) {
  open();
  typeTexts(u"MAME", u"Arcade", u"me");
  driving::Click(*window_, "Command1");
  const auto shown = driving::TakeShownMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, u"Please select a folder to scan first!");
  EXPECT_EQ(shown[0].caption, u"DatDesk");
  EXPECT_EQ(shown[0].buttons, (Texts{u"OK"}));
  EXPECT_FALSE(shown[0].hasIcon);
  EXPECT_TRUE(starts_.empty());
}

TEST_F(FolderWindowTest, GenerateStartsTheToolInTheApplicationFolderAndShowsTheResult) {
  open();
  chooseFolder(u"/roms/neo geo");
  EXPECT_EQ(browseTitles_, (Texts{u"Select Source Skin"}));
  typeTexts(u"Neo \"Geo\"", u"SNK games", u"Ann");
  driving::PressAccessKey(*window_, 'g');

  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].program, toolPath());
  EXPECT_EQ(starts_[0].arguments, (Texts{u"-A", u"Ann", u"-R", u"Neo \"Geo\"", u"-F", u"SNK games",
                                         u"-o", u"Neo \"Geo\".dat", u"/roms/neo geo"}));
  EXPECT_EQ(starts_[0].workingDirectory, platform::ApplicationFolder());
  const auto shown = driving::TakeShownMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, u"1");
  EXPECT_EQ(shown[0].caption, u"DatDesk");
  EXPECT_EQ(shown[0].buttons, (Texts{u"OK", u"Cancel"}));
  EXPECT_FALSE(shown[0].hasIcon);

  // Everything stays for another run.
  EXPECT_EQ(window_->control("EName").text(), u"Neo \"Geo\"");
  driving::Click(*window_, "Command1");
  ASSERT_EQ(starts_.size(), 2u);
  EXPECT_EQ(starts_[1].arguments, starts_[0].arguments);
}

TEST_F(FolderWindowTest, CancellingTheDialogKeepsTheFolderChosenBefore) {
  open();
  chooseFolder(u"/roms/first");
  chooseFolder(u"");
  driving::Click(*window_, "Command1");
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].arguments.back(), u"/roms/first");
}

TEST_F(FolderWindowTest, EmptyBoxesStillStartTheToolWithEmptyValues) {
  open();
  chooseFolder(u"/roms");
  driving::Click(*window_, "Command1");
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].arguments,
            (Texts{u"-A", u"", u"-R", u"", u"-F", u"", u"-o", u".dat", u"/roms"}));
}

TEST_F(FolderWindowTest, EnterDoesNotGenerate) {
  open();
  chooseFolder(u"/roms");
  driving::PressKey(*window_, driving::Key::Enter);
  EXPECT_TRUE(starts_.empty());
}

TEST_F(FolderWindowTest, AFailedStartShowsZero) {
  startSucceeds_ = false;
  open();
  chooseFolder(u"/roms");
  driving::Click(*window_, "Command1");
  const auto shown = driving::TakeShownMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, u"0");
}

}  // namespace
