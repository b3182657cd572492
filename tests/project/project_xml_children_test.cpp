// Which children each element accepts, ignores or refuses, on reading and on writing, with the exact messages.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "project/menu_nodes.h"
#include "project/metadata_nodes.h"
#include "project_xml_support.h"

using namespace project_xml_test;

namespace {

// One row holds a document and a single expected text, which is a tree shape when the reading
// succeeds and an error message when it fails. The two cannot be confused, since a shape begins
// with the root's type name followed by a bracket.
struct ReadCase {
  const char16_t* document;
  // The tree read, as shape() shows it, or the message of the failure.
  const char* treeOrError;
};

// Rows are grouped by parent element. For each parent they show which children are kept, which are
// passed over in silence and which stop the reading. Messages are compared in full, and some name
// an element differently from its tag: a bad child of Action is reported as a PemuMediaMenu child,
// and TranslationLookup appears as translationLookup. Changing such a text in the reader therefore
// breaks a row here.
const ReadCase kReadCases[] = {
    // The root and its five kinds of child.
    {u"<PemuMediaMenu/>", "Root not found type: PemuMediaMenu"},
    {u"<pemumediamanager/>", "Root not found type: pemumediamanager"},
    {u"<PemuMediaManager><Title/></PemuMediaManager>", "Unhandled PemuMediaManager child : Title"},
    {u"<PemuMediaManager><![CDATA[x]]></PemuMediaManager>", "Unhandled PemuMediaManager child : XMLcDataNode"},
    {u"<PemuMediaManager>\n text <!-- a --><MetaData/> more\n<Media/><!-- b --><LanguageMenus/>"
     u"<PemuMediaMenu/><TranslationTable/><Media/></PemuMediaManager>",
     "PemuMediaManager(MetaData,Media,LanguageMenus,PemuMediaMenu,TranslationTable,Media)"},

    // Menus, buttons and actions.
    {u"<PemuMediaManager><LanguageMenus><PemuMediaMenu/><!-- c --><PemuMediaMenu/></LanguageMenus>"
     u"</PemuMediaManager>",
     "PemuMediaManager(LanguageMenus(PemuMediaMenu,PemuMediaMenu))"},
    {u"<PemuMediaManager><LanguageMenus><ButtonMenu/></LanguageMenus></PemuMediaManager>",
     "Unhandled LanguageMenus child : ButtonMenu"},
    {u"<PemuMediaManager><PemuMediaMenu><Action/><ButtonMenu><Action/><MenuRectangle/></ButtonMenu>"
     u"</PemuMediaMenu></PemuMediaManager>",
     "PemuMediaManager(PemuMediaMenu(Action,ButtonMenu(Action,MenuRectangle)))"},
    {u"<PemuMediaManager><PemuMediaMenu><MenuRectangle/></PemuMediaMenu></PemuMediaManager>",
     "Unhandled PemuMediaMenu child : MenuRectangle"},
    {u"<PemuMediaManager><PemuMediaMenu><ButtonMenu><ButtonMenu/></ButtonMenu></PemuMediaMenu>"
     u"</PemuMediaManager>",
     "Unhandled ButtonMenu child : ButtonMenu"},
    {u"<PemuMediaManager><PemuMediaMenu><ButtonMenu><MenuRectangle><Title/><Foo/></MenuRectangle></ButtonMenu>"
     u"</PemuMediaMenu></PemuMediaManager>",
     "PemuMediaManager(PemuMediaMenu(ButtonMenu(MenuRectangle)))"},
    {u"<PemuMediaManager><PemuMediaMenu><Action><Foo/></Action></PemuMediaMenu></PemuMediaManager>",
     "Unhandled PemuMediaMenu child : Foo"},
    {u"<PemuMediaManager><PemuMediaMenu><Action><PlayAction/><PlayFromCurrentOffsetAction/>"
     u"<MenuTransitionAction/><ButtonTransitionAction/><SubtitleSelectAction/><AudioSelectAction/>"
     u"</Action></PemuMediaMenu></PemuMediaManager>",
     "PemuMediaManager(PemuMediaMenu(Action(PlayAction,PlayFromCurrentOffsetAction,MenuTransitionAction,"
     "ButtonTransitionAction,SubtitleSelectAction,AudioSelectAction)))"},
    {u"<PemuMediaManager><PemuMediaMenu><Action><PlayAction><!-- only a comment --></PlayAction></Action>"
     u"</PemuMediaMenu></PemuMediaManager>",
     "PlayAction does not allow child nodes."},
    {u"<PemuMediaManager><PemuMediaMenu><Action><PlayFromCurrentOffsetAction><Title/>"
     u"</PlayFromCurrentOffsetAction></Action></PemuMediaMenu></PemuMediaManager>",
     "PlayFromCurrentOffsetAction does not allow child nodes."},
    {u"<PemuMediaManager><PemuMediaMenu><Action><MenuTransitionAction><!-- c --><Title/></MenuTransitionAction>"
     u"<ButtonTransitionAction><Foo/></ButtonTransitionAction><SubtitleSelectAction><Foo/></SubtitleSelectAction>"
     u"<AudioSelectAction><![CDATA[x]]></AudioSelectAction></Action></PemuMediaMenu></PemuMediaManager>",
     "PemuMediaManager(PemuMediaMenu(Action(MenuTransitionAction,ButtonTransitionAction,SubtitleSelectAction,"
     "AudioSelectAction)))"},

    // Media, titles and chapters.
    {u"<PemuMediaManager><Media><Title/><!-- c --><MenuTracks><MediaTrack/><MediaSource/></MenuTracks></Media>"
     u"</PemuMediaManager>",
     "PemuMediaManager(Media(Title,MenuTracks(MediaTrack,MediaSource)))"},
    {u"<PemuMediaManager><Media><MediaSource/></Media></PemuMediaManager>", "Unhandled Media child : MediaSource"},
    {u"<PemuMediaManager><Media><MenuTracks><Title/></MenuTracks></Media></PemuMediaManager>",
     "Unhandled MenuTracks child : Title"},
    {u"<PemuMediaManager><Media><MenuTracks><MediaSource><Title/><Foo/></MediaSource>"
     u"<MediaTrack><!-- c --><Title/></MediaTrack></MenuTracks></Media></PemuMediaManager>",
     "PemuMediaManager(Media(MenuTracks(MediaSource,MediaTrack)))"},
    {u"<PemuMediaManager><Media><Title><Chapter><MediaTrack/></Chapter><MediaSource/><MediaTrack/><Title/>"
     u"</Title></Media></PemuMediaManager>",
     "PemuMediaManager(Media(Title(Chapter(MediaTrack),MediaSource,MediaTrack,Title)))"},
    {u"<PemuMediaManager><Media><Title><Translation/></Title></Media></PemuMediaManager>",
     "Unhandled Title child : Translation"},
    {u"<PemuMediaManager><Media><Title><![CDATA[x]]></Title></Media></PemuMediaManager>",
     "Unhandled Title child : XMLcDataNode"},
    {u"<PemuMediaManager><Media><Title><Chapter><MediaSource/></Chapter></Title></Media></PemuMediaManager>",
     "Unhandled Chapter child : MediaSource"},

    // Translations.
    {u"<PemuMediaManager><TranslationTable><Translation/></TranslationTable></PemuMediaManager>",
     "Unhandled TranslationTable child : Translation"},
    {u"<PemuMediaManager><TranslationTable><TranslationLookup><Title/></TranslationLookup></TranslationTable>"
     u"</PemuMediaManager>",
     "Unhandled translationLookup child : Title"},
    {u"<PemuMediaManager><TranslationTable><TranslationLookup><Translation><!-- c --></Translation>"
     u"</TranslationLookup></TranslationTable></PemuMediaManager>",
     "Translation nodes cannot have children."},
    {u"<PemuMediaManager><TranslationTable><!-- c --><TranslationLookup><!-- c --><Translation/></TranslationLookup>"
     u"</TranslationTable></PemuMediaManager>",
     "PemuMediaManager(TranslationTable(TranslationLookup(Translation)))"},

    // Metadata.
    {u"<PemuMediaManager><MetaData><Foo/></MetaData></PemuMediaManager>", "Unhandled Metadata child : Foo"},
    {u"<PemuMediaManager><MetaData><MetaData/></MetaData></PemuMediaManager>", "Unhandled Metadata child : MetaData"},
    {u"<PemuMediaManager><MetaData><!-- c --><GenreMetaData><Foo/></GenreMetaData><GenreMetaData/></MetaData>"
     u"</PemuMediaManager>",
     "PemuMediaManager(MetaData(GenreMetaData,GenreMetaData))"},
};

// Runs every row through the same path: parse, read into a tree, then flatten the tree with
// shape(). Elements that ignore their content show up without brackets. MenuRectangle, for
// example, drops both Title and Foo, while PlayAction refuses even a lone comment.
TEST(ProjectXmlChildren, EachElementAcceptsIgnoresOrRefusesItsChildren) {
  for (const ReadCase& row : kReadCases) {
    SCOPED_TRACE(utf8(row.document));
    std::string outcome;
    // The lambda assigns outcome only if readProject returns, so after a failure outcome stays
    // empty and error holds the message. The tree is a temporary that lives until the end of the
    // statement, long enough for shape() to walk it.
    const std::optional<std::string> error = pemuError([&] { outcome = shape(*readProject(row.document)); });
    // A failure message takes precedence over the shape. A row that expects a tree but fails
    // therefore prints the reader's message in the test output, which tells more than a plain
    // mismatch would.
    EXPECT_EQ(error.value_or(outcome), row.treeOrError);
  }
}

// One tree the writer must refuse, built in memory because the reader would already reject most of
// these as documents. The builder is a plain function pointer, so the lambdas in the table must
// not capture anything.
struct WriteCase {
  const char* label;
  // Hangs the offending node somewhere under the root.
  void (*build)(PemuMediaManager& root);
  // The full message, including the name of the writing method that noticed the child. Renaming
  // such a method in its message means changing the row too.
  const char* error;
};

// The make calls read from the inside out: the innermost call creates the node nearest the root
// and returns a reference to it, which becomes the parent of the next. In the last row a Chapter
// calls itself Title. Media accepts a Title, so the writer picks the Title branch by type name and
// then finds that the object has another class.
const WriteCase kWriteCases[] = {
    {"title under the root", [](PemuMediaManager& root) { make<Title>(root); },
     "Unhandled PemuMediaManager child : Title in writePemuMediaManager"},
    {"button under a language", [](PemuMediaManager& root) { make<ButtonMenu>(make<LanguageMenus>(root)); },
     "Unhandled LanguageMenus child : ButtonMenu in writeLanguageMenu"},
    {"rectangle under a menu", [](PemuMediaManager& root) { make<MenuRectangle>(make<PemuMediaMenu>(root)); },
     "Unhandled PemuMediaMenu child : MenuRectangle in writePemuMediaMenuChildren"},
    {"button under a button",
     [](PemuMediaManager& root) { make<ButtonMenu>(make<ButtonMenu>(make<PemuMediaMenu>(root))); },
     "Unhandled ButtonMenu child : ButtonMenu in writeButtonMenuChildren"},
    {"title under an action",
     [](PemuMediaManager& root) { make<Title>(make<Action>(make<ButtonMenu>(make<PemuMediaMenu>(root)))); },
     "Unhandled PlayAction child : Title in writeActionChildren"},
    {"chapter under media", [](PemuMediaManager& root) { make<Chapter>(make<Media>(root)); },
     "Unhandled Media child : Chapter in writeMedia"},
    {"title under menu tracks", [](PemuMediaManager& root) { make<Title>(make<MenuTracks>(make<Media>(root))); },
     "Unhandled MenuTracks child : Title in writeMenuTracks"},
    {"translation under a title", [](PemuMediaManager& root) { make<Translation>(make<Title>(make<Media>(root))); },
     "Unhandled Title child : Translation in writeTitle"},
    {"source under a chapter",
     [](PemuMediaManager& root) { make<MediaSource>(make<Chapter>(make<Title>(make<Media>(root)))); },
     "Unhandled Chapter child : MediaSource in writeChapter"},
    {"translation under the table", [](PemuMediaManager& root) { make<Translation>(make<TranslationTable>(root)); },
     "Unhandled TranslationTable child : Translation in writeTranslationTable"},
    {"title under a lookup",
     [](PemuMediaManager& root) { make<Title>(make<TranslationLookup>(make<TranslationTable>(root))); },
     "Unhandled Translation child : Title in writeTranslationLookup"},
    {"title under the metadata", [](PemuMediaManager& root) { make<Title>(make<MetaData>(root)); },
     "Unhandled MetaData child : Title in writeMetaDataChildren"},
    {"a renamed node of another class",
     [](PemuMediaManager& root) { make<Chapter>(make<Media>(root)).setTypeName(u"Title"); },
     "Node of the wrong class for tag name : Title"},
};

// Each row puts a valid Media first and the offending node after it, so the writer has already
// handled something when it fails. The stream must still be empty, which means the text may reach
// the caller's stream only after the whole tree has been accepted.
TEST(ProjectXmlChildren, WritingAnUnacceptedChildFailsAndLeavesTheStreamEmpty) {
  for (const WriteCase& row : kWriteCases) {
    SCOPED_TRACE(row.label);
    // Every row needs a fresh root. With a shared one, the bad node of the first row would still
    // be there and all later rows would fail with its message.
    const auto root = makeRoot<PemuMediaManager>();
    make<Media>(*root);  // written before the failure, yet nothing reaches the stream
    row.build(*root);
    WideStringStream out;
    // A new writer per row keeps one failed writing from influencing the next.
    EXPECT_EQ(pemuError([&] { MenuXmlWriter().writePemuMediaManager(out, *root); }), row.error);
    EXPECT_TRUE(out.str().empty());
  }
}

// Hangs a child under six kinds of node that have no children in the file format, then writes the
// tree and reads it back. Unlike the misplaced nodes in the table above, these are left out
// without an error.
TEST(ProjectXmlChildren, ChildrenOfElementsWithoutChildrenAreNotWritten) {
  const auto root = makeRoot<PemuMediaManager>();
  Media& media = make<Media>(*root);
  // The Title under the MediaSource is one of the nodes that must vanish. The MenuTracks and
  // MediaSource above it must survive.
  make<Title>(make<MediaSource>(make<MenuTracks>(media)));
  Title& title = make<Title>(media);
  // The MediaTrack is a legal child of the title and stays, while the Chapter below it is dropped.
  make<Chapter>(make<MediaTrack>(title));
  // This call and the next each make a PemuMediaMenu of their own under the root, which is why the
  // expected shape lists two menus instead of one with two children.
  make<Title>(make<PlayAction>(make<Action>(make<PemuMediaMenu>(*root))));
  make<Title>(make<MenuRectangle>(make<ButtonMenu>(make<PemuMediaMenu>(*root))));
  make<Title>(make<Translation>(make<TranslationLookup>(make<TranslationTable>(*root))));
  make<Title>(make<GenreMetaData>(make<MetaData>(*root)));

  // If the writer had put the Title inside PlayAction or Translation, the reading would fail here,
  // because the reader allows no child at all in those two.
  EXPECT_EQ(shape(*readProject(writeProject(*root))),
            "PemuMediaManager(Media(MenuTracks(MediaSource),Title(MediaTrack)),PemuMediaMenu(Action(PlayAction)),"
            "PemuMediaMenu(ButtonMenu(MenuRectangle)),TranslationTable(TranslationLookup(Translation)),"
            "MetaData(GenreMetaData))");
}

}  // namespace
