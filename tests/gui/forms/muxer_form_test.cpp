#include "gui/forms/muxer_form.h"
#include "platform/process.h"
#include "tests/gui/forms/form_test_support.h"

#include <gtest/gtest.h>
#include <QTreeWidget>

namespace {

using namespace rendsy;

class MuxerForm : public testing::Test {
 protected:
  void SetUp() override {
    formtest::ensureApplication();
    form = std::make_unique<forms::MuxerForm>(nullptr, dialogs, runner, "/opt/pemu/bin");
    form->show();
  }
  formtest::FakeDialogs dialogs;
  formtest::RecordingRunner runner;
  std::unique_ptr<forms::MuxerForm> form;
};

TEST_F(MuxerForm, APathContainingDashOSurvivesTheJob) {
  EXPECT_EQ(form->commandLine(), "vorn");
  form->addToJobList();
  EXPECT_EQ(form->jobCount(), 0) << "nothing to add right after the form is shown";

  dialogs.files = {"/films/my-older/movie.avi", "/subs/-o english.quib", "/subs/french.quib", "/audio/a.mp3",
                   "/subs/german.quib"};
  form->chooseVideo();
  form->chooseSubtitle(0);
  form->chooseSubtitle(1);
  form->chooseAudio(0);
  form->chooseSubtitle(1);  // choosing again replaces the slot
  EXPECT_EQ(form->commandLine(),
            "vorn -v \"/films/my-older/movie.avi\" -s \"/subs/-o english.quib\" -s \"/subs/german.quib\" "
            "-a \"/audio/a.mp3\" -o \"/films/my-older/movie.pemu\"");
  form->addToJobList();
  EXPECT_EQ(form->commandLine(), "vorn");
  ASSERT_EQ(form->jobCount(), 1);
  EXPECT_EQ(form->jobText(0, 0), "1");

  form->startJobs();
  ASSERT_EQ(runner.runs.size(), 1u);
  EXPECT_EQ(
      runner.runs[0].arguments,
      (std::vector<std::string>{"/opt/pemu/bin/vorn", "-v", "/films/my-older/movie.avi", "-s", "/subs/-o english.quib",
                                "-s", "/subs/german.quib", "-a", "/audio/a.mp3", "-o", "/films/my-older/movie.pemu"}));
  EXPECT_EQ(runner.runs[0].workingFolder, "/films/my-older");
  EXPECT_EQ(form->jobText(0, 2), "0");
  ASSERT_EQ(dialogs.informations.size(), 1u);
  EXPECT_EQ(dialogs.informations[0], "Jobs ended!\r\n1 of 1 jobs ended with exit code 0.");
}

TEST_F(MuxerForm, FailingJobsAreReported) {
  for (const char* video : {"/v/one.avi", "/v/two.avi", "/v/three.avi"}) {
    dialogs.files = {video};
    form->chooseVideo();
    form->addToJobList();
  }
  ASSERT_EQ(form->jobCount(), 3);
  int call = 0;
  runner.onRun = [&](const core::ProgramRun&) -> int {
    if (++call == 3) throw platform::ProcessStartError(2, "Create Process Error #2: No such file or directory");
    return call == 1 ? 1 : 0;
  };
  form->startJobs();
  EXPECT_EQ(form->jobText(0, 2), "1");
  EXPECT_EQ(form->jobText(1, 2), "0");
  EXPECT_EQ(form->jobText(2, 2), "not started");
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0], "Create Process Error #2: No such file or directory");
  ASSERT_EQ(dialogs.informations.size(), 1u);
  EXPECT_EQ(dialogs.informations[0], "Jobs ended!\r\n1 of 3 jobs ended with exit code 0.");
}

TEST_F(MuxerForm, CancellingTheVideoLeavesNoJobAndMuxStartsWithoutWaiting) {
  form->chooseVideo();  // cancelled
  form->addToJobList();
  EXPECT_EQ(form->jobCount(), 0);
  form->mux();
  EXPECT_TRUE(runner.starts.empty());
  dialogs.files = {"/v/movie.avi"};
  form->chooseVideo();
  form->mux();
  ASSERT_EQ(runner.starts.size(), 1u);
  EXPECT_EQ(runner.starts[0].arguments,
            (std::vector<std::string>{"/opt/pemu/bin/vorn", "-v", "/v/movie.avi", "-o", "/v/movie.pemu"}));
  EXPECT_TRUE(runner.runs.empty());
}

TEST_F(MuxerForm, SizeAndJobListRows) {
  EXPECT_EQ(form->size(), QSize(784, 523));
  EXPECT_EQ(formtest::clippedCaptions(form.get()), std::vector<std::string>{});
  dialogs.files = {"/v/movie.avi"};
  form->chooseVideo();
  form->addToJobList();
  auto* jobs = form->findChild<QTreeWidget*>("JobList");
  ASSERT_NE(jobs, nullptr);
  const int rowHeight = jobs->visualItemRect(jobs->topLevelItem(0)).height();
  ASSERT_GT(rowHeight, 0);
  EXPECT_GE(jobs->viewport()->height() / rowHeight, 6) << "rows of the job list in view";
}

}  // namespace
