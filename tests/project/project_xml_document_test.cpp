// Whole project documents: the example project, escaping, failures, and the projxml tool.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "project/menu_nodes.h"
#include "project/metadata_nodes.h"
#include "project_xml_support.h"
#include "tests/common/program_run.h"
#include "tests/platform/test_folder.h"

using namespace project_xml_test;

namespace {

const std::string kExample = std::string(PEMU_TEST_DATA_DIR) + "/project/example.xml";

// A file that cannot be opened gives an empty string instead of an error, so callers that need the
// content must check for that. Binary mode keeps line ends as they are, which the byte comparisons
// depend on.
std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary that is closed at the end of the statement, so the file is complete
// before a program is started on it. An existing file is replaced.
void writeFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

const std::string kTool = std::string(PEMU_TOOLS_DIR) + "/projxml";

// Reads the example, checks its shape and one value, and demands the same bytes when it is written
// again. The example must therefore stay in the writer's own layout: a changed indent or attribute
// order in the file fails the test even if the meaning is the same.
TEST(ProjectXmlDocument, TheExampleProjectRoundTripsByteForByte) {
  const std::string bytes = fileText(kExample);
  // Stops here if the example is missing, since fileText() reports that only by an empty result.
  ASSERT_FALSE(bytes.empty());
  const auto root = readProject(wide(bytes));
  EXPECT_EQ(shape(*root),
            "PemuMediaManager(Media(MenuTracks(MediaSource,MediaTrack,MediaTrack),Title(MediaSource,MediaSource,"
            "Chapter(MediaTrack,MediaTrack,MediaTrack))),PemuMediaMenu(ButtonMenu(MenuRectangle,Action("
            "AudioSelectAction,PlayAction)),Action(PlayFromCurrentOffsetAction)),TranslationTable("
            "TranslationLookup(Translation,Translation),TranslationLookup(Translation),TranslationLookup(Translation),"
            "TranslationLookup(Translation)),MetaData(TitleMetaData,CreatorToolMetaData,CertLevelMetaData,"
            "CreatorMetaData,FrameRateMetaData,VideoResolutionMetaData,RuntimeMetaData,QuantizerMetaData,"
            "GenreMetaData))");
  // Child 2 of the root is the TranslationTable, after Media and PemuMediaMenu. From there the
  // path takes the first lookup and its second translation. A cast to a reference throws if the
  // class is wrong, so no null check is needed.
  const auto& german = dynamic_cast<const Translation&>(*root->getChild(2)->getChild(0)->getChild(1));
  EXPECT_EQ(german.getValue(), u"Beispielfilm f\u00fcr Tests");
  EXPECT_EQ(utf8(writeProject(*root)), bytes);
  // Writing is a pure function of the tree.
  EXPECT_EQ(writeProject(*root), writeProject(*root));
}

// Puts characters with a meaning in XML into two attributes. An unescaped double quote, for
// instance, would end the value early. Reading back proves that both values survive, and xmllint
// then gives a second opinion from a separate parser.
TEST(ProjectXmlDocument, ReservedCharactersAreEscapedAndReadBack) {
  const std::u16string reserved = u"a & b < c > d \" e ' f \\ g";
  const auto root = makeRoot<PemuMediaManager>();
  Translation& translation = make<Translation>(make<TranslationLookup>(make<TranslationTable>(*root)));
  translation.setValue(reserved);
  translation.setLanguageCode(u"<&>");
  const std::u16string text = writeProject(*root);
  const auto back = readProject(text);
  const auto& read = dynamic_cast<const Translation&>(*back->getChild(0)->getChild(0)->getChild(0));
  EXPECT_EQ(read.getValue(), reserved);
  EXPECT_EQ(read.getLanguageCode(), u"<&>");

  const std::string xmllint = findProgramOnPath("xmllint");
  // Skipping leaves the test at once, so checks that work without xmllint have to stand above this
  // line.
  if (xmllint.empty()) GTEST_SKIP() << "xmllint is not installed";
  ScratchFolder folder;
  writeFile(folder.file("escaped.xml"), utf8(text));
  const ProgramRun escaped = runProgram(xmllint, {"--noout", folder.file("escaped.xml")}, folder.path());
  EXPECT_EQ(escaped.exitCode, 0) << escaped.err << utf8(text);
  const ProgramRun example = runProgram(xmllint, {"--noout", kExample}, folder.path());
  EXPECT_EQ(example.exitCode, 0) << example.err;
}

TEST(ProjectXmlDocument, ChildrenOfTheRootKeepTheirOrderAndTheRootItsTypeName) {
  const auto root = makeRoot<PemuMediaManager>();
  root->setObjectID(-1);
  // The root's tag follows its type name, but its children are still written by the rules of its
  // class. That is why MetaData and LanguageMenus are accepted under a tag called Media.
  root->setTypeName(u"Media");
  make<MetaData>(*root).setObjectID(3);
  make<Media>(*root).setObjectID(4);
  make<LanguageMenus>(*root).setObjectID(5);
  // The root's id of -1 is left out, while the children keep their ids and the order in which they
  // were made.
  EXPECT_EQ(utf8(writeProject(*root)),
            "<Media version=\"1.0\" >\n"
            "\t<MetaData objectID=\"3\" version=\"1.0\" />\n"
            "\t<Media objectID=\"4\" />\n"
            "\t<LanguageMenus objectID=\"5\" languageCode=\"\" />\n"
            "</Media>\n");
}

TEST(ProjectXmlDocument, ReadingOneDocumentTwiceGivesTwoIndependentTrees) {
  const std::unique_ptr<DOMDocument> document = XmlDomParser().parseText(wide(fileText(kExample)));
  MenuGeneratorFactory factory;
  MenuXmlReader reader;
  reader.registerFactory(&factory);
  // Reading with a null parent hands the new root to the caller, so each result goes into its own
  // unique_ptr.
  const std::unique_ptr<MenuNode> first(reader.readDocument(*document->getFirstChild(), nullptr));
  const std::unique_ptr<MenuNode> second(reader.readDocument(*document->getFirstChild(), nullptr));
  ASSERT_NE(first.get(), second.get());
  EXPECT_EQ(shape(*first), shape(*second));
  EXPECT_EQ(writeProject(*first), writeProject(*second));
  EXPECT_NE(first->getChild(0), second->getChild(0));
}

// Media, Title and Chapter are read successfully before Foo is refused. By then a partial tree
// exists, and neither the new root nor anything below it may remain under the holder.
TEST(ProjectXmlDocument, AFailedReadLeavesNothingBehind) {
  const std::unique_ptr<DOMDocument> document =
      XmlDomParser().parseText(u"<PemuMediaManager><Media><Title><Chapter/></Title></Media><Foo/></PemuMediaManager>");
  MenuGeneratorFactory factory;
  MenuXmlReader reader;
  reader.registerFactory(&factory);
  const auto holder = makeRoot<Media>();
  EXPECT_EQ(pemuError([&] { reader.readDocument(*document->getFirstChild(), holder.get()); }),
            "Unhandled PemuMediaManager child : Foo");
  EXPECT_EQ(holder->getChildCount(), 0);
  // With a parent the new root hangs under it like any node.
  const std::unique_ptr<DOMDocument> good = XmlDomParser().parseText(u"<PemuMediaManager/>");
  // This result is not wrapped in a unique_ptr, because the node now belongs to the tree under
  // holder.
  MenuNode* root = reader.readDocument(*good->getFirstChild(), holder.get());
  EXPECT_EQ(root->getParent(), holder.get());
  EXPECT_EQ(holder->getChild(0), root);
}

// Only the top level is searched. The comment and Other are passed over and the first match wins,
// so id 5 is read and id 6 is ignored.
TEST(ProjectXmlDocument, AProjectFileIsItsFirstTopLevelPemuMediaManager) {
  const std::unique_ptr<DOMDocument> document = XmlDomParser().parseText(
      u"<!-- note --><Other/><PemuMediaManager objectID=\"5\"/><PemuMediaManager objectID=\"6\"/>");
  const std::unique_ptr<MenuNode> root = readProjectTree(*document);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->getObjectID(), 5);
  EXPECT_EQ(root->getParent(), nullptr);

  // A PemuMediaManager further down does not count. Finding none gives null, whereas a bad child
  // inside the one found is an error.
  EXPECT_EQ(readProjectTree(*XmlDomParser().parseText(u"<Other><PemuMediaManager/></Other>")), nullptr);
  const auto failing = XmlDomParser().parseText(u"<PemuMediaManager><Foo/></PemuMediaManager>");
  EXPECT_EQ(pemuError([&] { readProjectTree(*failing); }), "Unhandled PemuMediaManager child : Foo");
}

// Runs the built tool as a separate process and checks exit code, output and error text. Results
// go to standard output, and a failure must leave that empty so a caller never receives half a
// document.
TEST(ProjectXmlTool, RoundTripReproducesTheExampleAndReportsFailures) {
  ScratchFolder folder;
  const ProgramRun same = runProgram(kTool, {"roundtrip", kExample}, folder.path());
  EXPECT_EQ(same.exitCode, 0) << same.err;
  EXPECT_EQ(same.out, fileText(kExample));
  EXPECT_EQ(same.err, "");

  // What precedes the first "<" (a byte-order mark, blank lines) is skipped, as the muxer does.
  writeFile(folder.file("marked.xml"), "\xEF\xBB\xBF\n\n" + fileText(kExample));
  EXPECT_EQ(runProgram(kTool, {"roundtrip", folder.file("marked.xml")}, folder.path()).out, fileText(kExample));

  struct Failure {
    const char* name;
    const char* content;  // null: no such file
    const char* message;
  };
  // Each row stops the tool at a different stage: opening the file, finding markup, parsing,
  // finding the root, reading children, decoding. In the last row the byte E9 announces a
  // three-byte UTF-8 sequence, but a quote follows.
  const Failure failures[] = {
      {"missing.xml", nullptr, "Cannot read "},
      {"empty.xml", "", "Cannot read "},
      {"text.xml", "no markup", "No XML element in "},
      {"broken.xml", "<PemuMediaManager><Media></PemuMediaManager>", "</PemuMediaManager> does not match: <Media>"},
      {"other.xml", "<!-- c --><Other/>", "No PemuMediaManager element in "},
      {"child.xml", "<PemuMediaManager><Title/></PemuMediaManager>", "Unhandled PemuMediaManager child : Title"},
      {"latin1.xml", "<PemuMediaManager defaultMenuLanguage=\"\xE9\" />", "XML text is not valid UTF-8"},
  };
  for (const Failure& row : failures) {
    SCOPED_TRACE(row.name);
    if (row.content) writeFile(folder.file(row.name), row.content);
    const ProgramRun failed = runProgram(kTool, {"roundtrip", folder.file(row.name)}, folder.path());
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.out, "");
    // Only part of the error text is compared, as some messages continue after the expected words.
    EXPECT_NE(failed.err.find(row.message), std::string::npos) << failed.err;
  }
  EXPECT_EQ(runProgram(kTool, {}, folder.path()).exitCode, 1);
  EXPECT_EQ(runProgram(kTool, {"frobnicate", kExample}, folder.path()).exitCode, 1);

  const std::string xmllint = findProgramOnPath("xmllint");
  if (xmllint.empty()) GTEST_SKIP() << "xmllint is not installed";
  // Uses the output captured at the start, so the check covers what the tool really printed.
  writeFile(folder.file("written.xml"), same.out);
  const ProgramRun checked = runProgram(xmllint, {"--noout", folder.file("written.xml")}, folder.path());
  EXPECT_EQ(checked.exitCode, 0) << checked.err;
}

}  // namespace
