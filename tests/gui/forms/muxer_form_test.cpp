/*
 * Drives the muxer form the way a user does: choosing files fills its slots, the slots give a
 * command, and the command goes either into the job list or straight to a window. File dialogs
 * answer from a queue the test fills beforehand. A recording runner keeps what would have been
 * executed: startJobs leaves its work in runs and has the results when it returns, while mux
 * leaves its work in starts and started and reports later through signals. One test uses real
 * processes and a small script instead, to cover output streams and start errors.
 */
#include "gui/forms/muxer_form.h"
#include "gui/forms/program_output_window.h"
#include "platform/process.h"
#include "platform/temp_file.h"
#include "tests/gui/forms/form_test_support.h"

#include <gtest/gtest.h>
#include <QTreeWidget>

#include <sys/stat.h>

namespace {

using namespace rendsy;

// The fixture shares its name with the form under test, so the form has to be written
// forms::MuxerForm here.
class MuxerForm : public testing::Test {
 protected:
  void SetUp() override {
    // Qt needs its application object before the first widget is constructed.
    formtest::ensureApplication();
    form = std::make_unique<forms::MuxerForm>(nullptr, dialogs, runner, "/opt/pemu/bin");
    form->show();
  }
  // The form keeps using dialogs and runner after construction, so both are declared before it and
  // are destroyed after it.
  formtest::FakeDialogs dialogs;
  formtest::RecordingRunner runner;
  std::unique_ptr<forms::MuxerForm> form;
};

TEST_F(MuxerForm, APathContainingDashOSurvivesTheJob) {
  EXPECT_EQ(form->commandLine(), "vorn");
  form->addToJobList();
  EXPECT_EQ(form->jobCount(), 0) << "nothing to add right after the form is shown";

  // Each choose call takes the next path, so french goes into subtitle slot 1 and german then
  // replaces it. Two of the paths contain "-o", which would mislead code that looked for the
  // output option by searching the command text.
  dialogs.files = {"/films/my-older/movie.avi", "/subs/-o english.quib", "/subs/french.quib", "/audio/a.mp3",
                   "/subs/german.quib"};
  form->chooseVideo();
  form->chooseSubtitle(0);
  form->chooseSubtitle(1);
  form->chooseAudio(0);
  form->chooseSubtitle(1);  // choosing again replaces the slot
  // Options are ordered by kind, not by when they were chosen: video, subtitles, audio, output.
  // The output is the video's path with its extension replaced.
  EXPECT_EQ(form->commandLine(),
            "vorn -v \"/films/my-older/movie.avi\" -s \"/subs/-o english.quib\" -s \"/subs/german.quib\" "
            "-a \"/audio/a.mp3\" -o \"/films/my-older/movie.pemu\"");
  // Adding a job also empties the slots, so the command falls back to the bare program name.
  form->addToJobList();
  EXPECT_EQ(form->commandLine(), "vorn");
  ASSERT_EQ(form->jobCount(), 1);
  EXPECT_EQ(form->jobText(0, 0), "1");

  form->startJobs();
  ASSERT_EQ(runner.runs.size(), 1u);
  // The runner gets one element per argument, so a path with a space needs no quotes here, unlike
  // in the displayed command.
  EXPECT_EQ(
      runner.runs[0].arguments,
      (std::vector<std::string>{"/opt/pemu/bin/vorn", "-v", "/films/my-older/movie.avi", "-s", "/subs/-o english.quib",
                                "-s", "/subs/german.quib", "-a", "/audio/a.mp3", "-o", "/films/my-older/movie.pemu"}));
  EXPECT_EQ(runner.runs[0].workingFolder, "/films/my-older");
  EXPECT_EQ(form->jobText(0, 2), "0");
  ASSERT_EQ(dialogs.informations.size(), 1u);
  EXPECT_EQ(dialogs.informations[0], "Jobs ended!\r\n1 of 1 jobs ended with exit code 0.");
}

TEST_F(MuxerForm, FailingJobsAreReportedWithWhatTheMuxerPrinted) {
  // The video is chosen anew on each pass because adding the previous job cleared it.
  for (const char* video : {"/v/one.avi", "/v/two.avi", "/v/three.avi"}) {
    dialogs.files = {video};
    form->chooseVideo();
    form->addToJobList();
  }
  ASSERT_EQ(form->jobCount(), 3);
  int call = 0;
  // Job 1 exits with 1, job 2 with 0, and job 3 never starts. Element 2 of the arguments is the
  // video, after the program and "-v".
  runner.onRun = [&](const core::ProgramRun& run) -> core::ProgramResult {
    if (++call == 3) throw platform::ProcessStartError(2, "Create Process Error #2: No such file or directory");
    if (call == 2) return formtest::ended(0, "done\n");
    return formtest::ended(1, " option --vidfile[0] = >" + run.arguments[2] +
                                  "<\nInput file does not exist : " + run.arguments[2] + "\naborting\n\n");
  };
  form->startJobs();
  EXPECT_EQ(form->jobText(0, 2), "1");
  EXPECT_EQ(form->jobText(1, 2), "0");
  EXPECT_EQ(form->jobText(2, 2), "not started");
  // A job that cannot start gets an error box of its own. It still counts in the total of 3, but
  // the closing box describes only job 1, which ran and failed.
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0], "Create Process Error #2: No such file or directory");
  EXPECT_TRUE(dialogs.informations.empty());
  ASSERT_EQ(dialogs.warnings.size(), 1u);
  // The leading space of the output is kept, while the blank lines at its end are dropped.
  const QString failedJob =
      "Job 1: vorn ended with exit code 1.\n option --vidfile[0] = >/v/one.avi<\n"
      "Input file does not exist : /v/one.avi\naborting";
  EXPECT_EQ(dialogs.warnings[0], "Jobs ended!\r\n1 of 3 jobs ended with exit code 0.\n\n" + failedJob);
  // The failed job's row keeps its reason.
  EXPECT_EQ(form->findChild<QTreeWidget*>("JobList")->topLevelItem(0)->toolTip(2), failedJob);
}

// However many jobs fail, the closing box stays short: it lists the first few with the end of their output, and
// every failed row keeps its own.
TEST_F(MuxerForm, ManyFailedJobsKeepTheClosingBoxShort) {
  for (int i = 1; i <= 6; ++i) {
    dialogs.files = {QStringLiteral("/v/%1.avi").arg(i)};
    form->chooseVideo();
    form->addToJobList();
  }
  runner.onRun = [](const core::ProgramRun& run) {
    std::string output;
    for (int line = 1; line <= 20; ++line) output += "line " + std::to_string(line) + "\n";
    return formtest::ended(1, output + "Input file does not exist : " + run.arguments[2] + "\naborting\n");
  };
  form->startJobs();
  ASSERT_EQ(dialogs.warnings.size(), 1u);
  const QString box = dialogs.warnings[0];
  // Of six failures, four are described and the other two are only counted in the last sentence.
  EXPECT_EQ(box.count("vorn ended with exit code 1."), 4);
  EXPECT_TRUE(
      box.contains("Job 4: vorn ended with exit code 1.\n...\nline 17\nline 18\nline 19\nline 20\n"
                   "Input file does not exist : /v/4.avi\naborting"));
  EXPECT_FALSE(box.contains("/v/5.avi"));
  EXPECT_TRUE(box.endsWith("\n\n2 more jobs failed: the row of each job shows what the muxer printed."));
  auto* jobs = form->findChild<QTreeWidget*>("JobList");
  EXPECT_TRUE(jobs->topLevelItem(5)->toolTip(1).endsWith("Input file does not exist : /v/6.avi\naborting"));
}

// "Mux..." shows the run in a window of its own: what the muxer prints as it comes, bounded, and how it ended.
TEST_F(MuxerForm, MuxShowsWhatTheMuxerPrintsAndHowItEnded) {
  dialogs.files = {"/v/movie.avi"};
  form->chooseVideo();
  form->mux();
  // The test holds the started run and emits its signals itself, so it decides when output arrives
  // and when the program ends.
  ASSERT_EQ(runner.started.size(), 1u);
  const auto windows = form->findChildren<forms::ProgramOutputWindow*>();
  ASSERT_EQ(windows.size(), 1);
  forms::ProgramOutputWindow* window = windows[0];
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->isWindow());
  EXPECT_FALSE(window->finished());
  EXPECT_EQ(window->statusText(), "Running...");

  // "é" split between two reads.
  emit runner.started[0]->printed(QByteArray(" option --vidfile[0] = >caf\xC3"));
  // This byte completes the character begun by the previous read. Decoding each read by itself
  // would show replacement characters instead of "é".
  emit runner.started[0]->printed(QByteArray("\xA9.avi<\n"));
  emit runner.started[0]->printed(QByteArray("Input file does not exist : /v/movie.avi\naborting\n"));
  emit runner.started[0]->ended(1);
  EXPECT_EQ(window->outputText(),
            QString::fromUtf8(" option --vidfile[0] = >caf\xC3\xA9.avi<\nInput file does not exist : /v/movie.avi\n"
                              "aborting\n"));
  EXPECT_TRUE(window->finished());
  EXPECT_EQ(window->statusText(), "vorn ended with exit code 1.");

  // A chatty program: the window keeps the last 64 KiB, from a whole line on.
  for (int block = 0; block < 10; ++block) {
    QByteArray lines;
    // Ten blocks give 10000 lines, 108890 bytes in all (10 of 8, 90 of 9, 900 of 10 and 9000 of
    // 11), well over the limit. They come after the end was signalled, and the window still takes
    // them.
    for (int i = block * 1000; i < (block + 1) * 1000; ++i) lines += "frame " + QByteArray::number(i) + "\n";
    emit runner.started[0]->printed(lines);
  }
  const QString shown = window->outputText();
  // The margin leaves room for the "..." line, four characters with its line end, that stands for
  // the dropped text.
  EXPECT_LE(shown.size(), static_cast<qsizetype>(platform::OutputTail::kLimit) + 8);
  EXPECT_TRUE(shown.startsWith("...\nframe ")) << shown.left(40).toStdString();
  EXPECT_TRUE(shown.endsWith("frame 9998\nframe 9999\n"));
}

// The real runner with a stand-in muxer that fails the way the muxer does for a missing video.
TEST_F(MuxerForm, AFailingMuxAndAFailingJobShowTheProgramsMessage) {
  const std::string folder = platform::createTempDirectory("muxer_form");
  ASSERT_FALSE(folder.empty());
  // The script sees "-v" as $1 and the video as $2. It writes to both standard output and standard
  // error, so the checks below fail if either stream is lost.
  formtest::writeProgram(folder + "/vorn",
                         "echo \" option --vidfile[0] = >$2<\"\n"
                         "echo \"Input file does not exist : $2\" >&2\n"
                         "echo aborting >&2\n"
                         "exit 1\n");
  forms::ProcessToolRunner processes;
  forms::MuxerForm real(nullptr, dialogs, processes, folder);
  real.show();
  // The video is gone; its folder, where the muxer runs, is there.
  const std::string video = folder + "/gone.avi";
  dialogs.files = {QString::fromStdString(video)};
  real.chooseVideo();
  real.mux();
  ASSERT_EQ(dialogs.errors, std::vector<QString>{});
  const auto windows = real.findChildren<forms::ProgramOutputWindow*>();
  ASSERT_EQ(windows.size(), 1);
  // mux returns while the process is still running, so its output and exit reach the window only
  // as events are handled.
  ASSERT_TRUE(formtest::runEventsUntil([&] { return windows[0]->finished(); }));
  const QString message = QString::fromStdString("Input file does not exist : " + video + "\naborting");
  EXPECT_TRUE(windows[0]->outputText().contains(message + "\n"));
  EXPECT_TRUE(windows[0]->outputText().contains(QString::fromStdString(" option --vidfile[0] = >" + video + "<\n")));
  EXPECT_EQ(windows[0]->statusText(), "vorn ended with exit code 1.");
  // A closed window goes away once events run. The later check that no window is left depends on
  // this.
  windows[0]->close();

  // mux leaves the slots filled, so the same video can be added as a job without choosing it
  // again.
  real.addToJobList();
  real.startJobs();
  EXPECT_EQ(real.jobText(0, 2), "1");
  ASSERT_EQ(dialogs.warnings.size(), 1u);
  EXPECT_TRUE(dialogs.warnings[0].contains("Job 1: vorn ended with exit code 1.\n"));
  EXPECT_TRUE(dialogs.warnings[0].contains(message));
  EXPECT_TRUE(dialogs.errors.empty());

  // A muxer that cannot be started keeps its message box, and no window opens.
  ASSERT_EQ(platform::removeFile(folder + "/vorn"), 0);
  dialogs.files = {QString::fromStdString(video)};
  real.chooseVideo();
  real.mux();
  // Error 2 is the same for a missing program and a missing working folder, so the text in
  // parentheses has to say which one it was.
  EXPECT_EQ(dialogs.errors,
            std::vector<QString>{QString::fromStdString(
                "Create Process Error #2: No such file or directory (the program: " + folder + "/vorn)")});
  formtest::runEventsUntil([&] { return real.findChildren<forms::ProgramOutputWindow*>().isEmpty(); }, 2000);
  EXPECT_TRUE(real.findChildren<forms::ProgramOutputWindow*>().isEmpty());

  // The muxer is there but the video's folder, where it would run, is gone: the box blames the folder.
  formtest::writeProgram(folder + "/vorn", "exit 0\n");
  // The comparison below is with the whole list, so the previous message must go first.
  dialogs.errors.clear();
  dialogs.files = {QString::fromStdString(folder + "/gone/film.avi")};
  real.chooseVideo();
  real.mux();
  EXPECT_EQ(dialogs.errors,
            std::vector<QString>{QString::fromStdString(
                "Create Process Error #2: No such file or directory (the folder to run it in: " + folder + "/gone)")});
  platform::removeTree(folder);
}

TEST_F(MuxerForm, CancellingTheVideoLeavesNoJobAndMuxStartsWithoutWaiting) {
  // With no file queued, the dialog answers as if it had been cancelled.
  form->chooseVideo();  // cancelled
  form->addToJobList();
  EXPECT_EQ(form->jobCount(), 0);
  // Without a video, mux starts nothing.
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
  // The height is measured on a real row, which is why a job is added first. It must be above zero
  // because it is a divisor below.
  const int rowHeight = jobs->visualItemRect(jobs->topLevelItem(0)).height();
  ASSERT_GT(rowHeight, 0);
  // Integer division counts only whole rows: at a row height of 20, the viewport needs at least
  // 120 pixels.
  EXPECT_GE(jobs->viewport()->height() / rowHeight, 6) << "rows of the job list in view";
}

}  // namespace
