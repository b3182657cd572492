/*
 * Builds a menu project from an existing one: per language a main menu with a button for each
 * title, and a chapter menu for each title that has chapters. writeHeaderMenu copies the titles
 * and their translations into a new node tree, builds the menus on the copies, draws the button
 * texts into one picture AVI, has it muxed and last hands the tree to the project writer. Nodes
 * refer to each other by objectID, so a target must exist before its ID is stored. MenuPictures
 * passes through all menus, and its running count gives each menu its picture frames.
 */
#include "muxer/header_menu.h"

#include "avi/avi_handles.h"
#include "muxer/node_walk.h"
#include "muxer/source_location.h"
#include "muxer/stream_tracks.h"
#include "support/exceptions.h"
#include "support/text_convert.h"

#include <cstdio>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kButtonWidth = 200;
// Also the vertical step from one button to the next, so the buttons of a column touch.
constexpr int32_t kButtonHeight = 20;
constexpr int32_t kChaptersPerColumn = 10;

// The return button's text in the menu's language.
std::u16string returnWord(std::u16string_view languageCode) {
  // Codes are compared exactly: "FR" falls through to "Return", as any code not listed here does.
  if (languageCode == u"fr") return u"retour";
  if (languageCode == u"es") return u"vuelta";
  if (languageCode == u"it") return u"ritorno";
  return u"Return";
}

// The value of the lookup's first translation into the language; empty when it has none.
std::u16string translationInto(const TranslationLookup* lookup, std::u16string_view languageCode) {
  // Accepting null lets callers pass the result of lookupIn directly; a button without a
  // translation then gets an empty text.
  if (!lookup) return {};
  for (const MenuNode* child : lookup->getChildrenByType(Translation::kTypeName)) {
    const auto* translation = dynamic_cast<const Translation*>(child);
    if (translation && translation->getLanguageCode() == languageCode) return translation->getValue();
  }
  return {};
}

TranslationLookup* lookupIn(const MenuNode& table, int32_t objectID) {
  // The first match counts. What a missing lookup means is left to the caller: TitleCopier throws,
  // while a button text just stays empty.
  for (MenuNode* child : table.getChildrenByType(TranslationLookup::kTypeName)) {
    if (child->getObjectID() == objectID) return dynamic_cast<TranslationLookup*>(child);
  }
  return nullptr;
}

// The picture file: kept only when the build gets to close it, so that a failed build leaves no picture file
// that looks finished.
class PictureFile {
 public:
  PictureFile(SubtitleBuilder& builder, const std::u16string& path, int32_t width, int32_t height)
      : builder_(builder), path_(path), writer_(builder.openSubtitleAvi(path, width, height)) {}
  ~PictureFile() {
    // The writer is still set only when close() was not reached, for example when an exception
    // unwinds writeHeaderMenu.
    if (writer_) builder_.abandonSubtitleAvi(writer_, path_);
  }
  // A copy would abandon the same writer a second time.
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;

  AviWriter* writer() const { return writer_; }
  void close() {
    // The member is cleared before the close call runs, so the destructor cannot abandon a writer
    // that has already been handed over for closing.
    const int result = builder_.closeSubtitleAvi(std::exchange(writer_, nullptr));
    if (result != 0) {
      builder_.abandonSubtitleAvi(nullptr, path_);
      throw PemuException("Unable to write to file : " + locationForMessage(path_));
    }
  }

 private:
  SubtitleBuilder& builder_;
  std::u16string path_;
  AviWriter* writer_;
};

}  // namespace

// Copies a node's own fields under `parent`. Children are left to the caller, except the
// translations of a lookup. Source and lookup IDs are taken over unchanged, so they still name
// nodes of the project until TitleCopier replaces them.
MenuNode* createMenuNodeCopy(MenuGeneratorFactory& factory, const MenuNode& node, MenuNode* parent) {
  if (const auto* source = dynamic_cast<const MediaSource*>(&node)) {
    auto* copy = makeNode<MediaSource>(factory, parent);
    copy->setMediaType(source->getMediaType());
    copy->setLocation(source->getLocation());
    return copy;
  }
  if (const auto* track = dynamic_cast<const MediaTrack*>(&node)) {
    auto* copy = makeNode<MediaTrack>(factory, parent);
    copy->setMediaSourceID(track->getMediaSourceID());
    copy->setTrackID(track->getTrackID());
    copy->setType(track->getType());
    // Audio tracks carry a time range, the other types a frame range, and only the matching pair
    // is copied. The lookup ID is taken over for audio only; TitleCopier sets it for subtitle
    // copies as well.
    if (track->getType() == u"audio") {
      copy->setStartTime(track->getStartTime());
      copy->setEndTime(track->getEndTime());
      copy->setTranslationLookupID(track->getTranslationLookupID());
      copy->setLanguageCode(track->getLanguageCode());
    } else {
      copy->setStartFrame(track->getStartFrame());
      copy->setEndFrame(track->getEndFrame());
    }
    return copy;
  }
  if (const auto* chapter = dynamic_cast<const Chapter*>(&node)) {
    auto* copy = makeNode<Chapter>(factory, parent);
    copy->setTranslationLookupID(chapter->getTranslationLookupID());
    return copy;
  }
  if (const auto* lookup = dynamic_cast<const TranslationLookup*>(&node)) {
    MenuNode* copy = makeNode<TranslationLookup>(factory, parent);
    for (const MenuNode* child : lookup->getChildrenByType(Translation::kTypeName)) {
      const auto* translation = dynamic_cast<const Translation*>(child);
      if (!translation) continue;
      auto* translationCopy = makeNode<Translation>(factory, copy);
      translationCopy->setLanguageCode(translation->getLanguageCode());
      translationCopy->setValue(translation->getValue());
    }
    return copy;
  }
  // TitleCopier uses the result without a null check, which holds as long as it passes only the
  // types handled above.
  return nullptr;
}

MediaSource* addMenuAviSource(MenuGeneratorFactory& factory, const std::u16string& location, MenuNode* parent,
                              int32_t& width, int32_t& height) {
  // The node is added before the file is opened, so it is already under `parent` when the open
  // fails; width and height are then left unchanged.
  auto* source = makeNode<MediaSource>(factory, parent);
  source->setMediaType(u"menuAvi");
  source->setLocation(location);
  const AviReaderHandle reader = openAviReader(locationToSystem(location), 0);
  if (!reader) throw PemuException("Unable to open file : " + locationForMessage(location));
  AviMainHeader main{};
  aviin_get_main_header(reader.get(), &main);
  width = static_cast<int32_t>(main.width);
  height = static_cast<int32_t>(main.height);
  return source;
}

HeaderMenu::HeaderMenu(ProjectWriter writeProject, std::string muxingLibraryFolder)
    : writeProject_(std::move(writeProject)), muxingLibraryFolder_(std::move(muxingLibraryFolder)) {}

template <class Node>
Node* HeaderMenu::make(MenuNode* parent) {
  return makeNode<Node>(factory_, parent);
}

namespace {

// The copies of a project's titles under the header menu's Media, with their sources, tracks and chapters, and
// copies of the translation lookups they name in the header menu's own table.
class TitleCopier {
 public:
  TitleCopier(MenuGeneratorFactory& factory, const MenuNode& projectTable, MenuNode& newTable)
      : factory_(factory), projectTable_(projectTable), newTable_(newTable) {}

  Title* copy(const Title& title, MenuNode& media) {
    auto* copy = makeNode<Title>(factory_, &media);
    // These values stay when no track qualifies. Each qualifying track overwrites them, so with
    // two audio tracks the later one becomes the default.
    copy->setDefaultAudioTrack(u"none");
    copy->setDefaultSubtitleTrack(u"none");
    copy->setTranslationLookupID(copyLookup(title.getTranslationLookupID()));
    // Tracks name their sources by objectID; the copies name the copies. A source that is not a child of this
    // title has no copy, and its tracks name no source rather than some other node.
    std::map<int32_t, int32_t> sources;
    // One pass in child order: copyTrack knows only the sources copied so far, so a source has to
    // stand before the tracks that name it.
    for (int32_t i = 0; i < title.getChildCount(); ++i) {
      const MenuNode& child = *title.getChild(static_cast<uint32_t>(i));
      if (child.getTypeName() == MediaSource::kTypeName) {
        sources[child.getObjectID()] = createMenuNodeCopy(factory_, child, copy)->getObjectID();
      } else if (const auto* track = dynamic_cast<const MediaTrack*>(&child)) {
        copyTrack(*track, *copy, *copy, sources);
      } else if (const auto* chapter = dynamic_cast<const Chapter*>(&child)) {
        auto* chapterCopy = static_cast<Chapter*>(createMenuNodeCopy(factory_, *chapter, copy));
        // The fresh copy still holds the project's lookup ID, which means nothing in the new
        // table.
        chapterCopy->setTranslationLookupID(copyLookup(chapter->getTranslationLookupID()));
        for (int32_t j = 0; j < chapter->getChildCount(); ++j) {
          // Children of a chapter that are not tracks are passed over silently, whereas an unknown
          // child of the title throws.
          if (const auto* chapterTrack = dynamic_cast<const MediaTrack*>(chapter->getChild(static_cast<uint32_t>(j)))) {
            copyTrack(*chapterTrack, *chapterCopy, *copy, sources);
          }
        }
      } else {
        const std::string message =
            "HeaderMenu::writeHeaderMenu Unhandled child in Title : " + locationForMessage(child.getTypeName());
        // Printed and flushed before the throw, so the text is out even when a caller swallows the
        // exception.
        std::printf("%s\n", message.c_str());
        std::fflush(stdout);
        throw PemuException(message);
      }
    }
    return copy;
  }

  // The objectID of a new copy of the project's lookup.
  int32_t copyLookup(int32_t objectID) {
    // Nothing is shared: two tracks that name the same project lookup end up with two separate
    // copies in the new table.
    const TranslationLookup* lookup = lookupIn(projectTable_, objectID);
    if (!lookup) {
      throw PemuException("HeaderMenu::writeHeaderMenu no TranslationLookup " + std::to_string(objectID) +
                          " in the project's translation table");
    }
    return createMenuNodeCopy(factory_, *lookup, &newTable_)->getObjectID();
  }

 private:
  // An audio or subtitle track becomes its title's default of its kind (where it stands in a chapter; directly
  // under the title only an audio track does) and names a copy of its lookup.
  void copyTrack(const MediaTrack& track, MenuNode& parent, Title& title, const std::map<int32_t, int32_t>& sources) {
    auto* copy = static_cast<MediaTrack*>(createMenuNodeCopy(factory_, track, &parent));
    const auto source = sources.find(track.getMediaSourceID());
    // With source 5 copied as 31, a track naming 5 gets 31 and a track naming 8 gets -1.
    copy->setMediaSourceID(source == sources.end() ? -1 : source->second);
    // For a track directly under the title the caller passes the title as both arguments, so
    // comparing addresses tells the two cases apart.
    const bool inChapter = &parent != &title;
    if (track.getType() == u"audio") {
      title.setDefaultAudioTrack(track.getTrackID());
    } else if (track.getType() == u"subtitle") {
      if (inChapter) title.setDefaultSubtitleTrack(track.getTrackID());
    } else {
      // Other types, such as video, need no lookup; going on would throw when theirs is not in the
      // project's table.
      return;
    }
    copy->setTranslationLookupID(copyLookup(track.getTranslationLookupID()));
  }

  MenuGeneratorFactory& factory_;
  const MenuNode& projectTable_;
  MenuNode& newTable_;
};

// Where a button stands: title buttons in one column, chapter buttons in columns of ten.
void placeButton(MenuGeneratorFactory& factory, ButtonMenu& button, int32_t left, int32_t top) {
  // The rectangle becomes a child of the button, which is where addMenuPictures looks for it.
  auto* rectangle = makeNode<MenuRectangle>(factory, &button);
  rectangle->setLeft(left);
  rectangle->setTop(top);
  rectangle->setWidth(kButtonWidth);
  rectangle->setHeight(kButtonHeight);
}

void placeChapterButton(MenuGeneratorFactory& factory, ButtonMenu& button, int32_t index) {
  // Index 12 is in the second column, third row: left 50 + 150 * 1 = 200, top 50 + 20 * 2 = 90.
  placeButton(factory, button, 50 + 150 * (index / kChaptersPerColumn),
              50 + kButtonHeight * (index % kChaptersPerColumn));
}

}  // namespace

void HeaderMenu::writeHeaderMenu(const std::u16string& xmlPath, MenuNode& root, const std::u16string& headerMenuFolder,
                                 const std::u16string& workFolder) {
  // Folder and file name are joined as they are, so `workFolder` must end with its separator.
  const std::u16string subtitleFile = workFolder + u"headMenuSubtitle.avi";
  const std::u16string muxedFile = workFolder + u"headMenu.avi";

  // The root has no parent, so a unique_ptr holds it and frees it on every way out, exceptions
  // included.
  std::unique_ptr<PemuMediaManager> header(make<PemuMediaManager>(nullptr));
  const std::vector<Title*> titles = descendantsOf<Title>(root);
  if (titles.empty()) throw PemuException("HeaderMenu::writeHeaderMenu the project has no Title");
  const std::vector<TranslationTable*> tables = descendantsOf<TranslationTable>(root);
  if (tables.empty()) throw PemuException("HeaderMenu::writeHeaderMenu the project has no TranslationTable");
  // The first title's lookup alone decides the menu languages: with English and French there, two
  // sets of menus are built, and a language found only in other titles gets none.
  const TranslationLookup* firstLookup = lookupIn(*tables.front(), titles.front()->getTranslationLookupID());
  if (!firstLookup) {
    throw PemuException(
        "HeaderMenu::writeHeaderMenu the first Title has no TranslationLookup in the project's "
        "translation table");
  }
  std::vector<LanguageMenus*> languages;
  for (const MenuNode* child : firstLookup->getChildrenByType(Translation::kTypeName)) {
    if (const auto* translation = dynamic_cast<const Translation*>(child)) {
      languages.push_back(make<LanguageMenus>(header.get()));
      languages.back()->setLanguageCode(translation->getLanguageCode());
    }
  }

  auto* media = make<Media>(header.get());
  auto* menuTracks = make<MenuTracks>(media);
  auto* table = make<TranslationTable>(header.get());
  int32_t width = 0;
  int32_t height = 0;
  // Despite its name, `headerMenuFolder` is opened as an AVI file, and its picture size becomes
  // that of the button pictures.
  MediaSource& menuSource = *addMenuAviSource(factory_, headerMenuFolder, menuTracks, width, height);
  SubtitleBuilder subtitles;
  // Needs the width and height just read. From here on any exception makes the destructor abandon
  // the picture file.
  PictureFile pictures(subtitles, subtitleFile, width, height);
  MenuPictures menuPictures{pictures.writer(), width, height, menuSource, *menuTracks, 0};

  TitleCopier copier(factory_, *tables.front(), *table);
  std::vector<Title*> copies;
  // All titles are copied before any menu is built, because the play actions store the objectIDs
  // of the copies.
  for (const Title* title : titles) copies.push_back(copier.copy(*title, *media));

  // This lookup only goes into the saved table; the return buttons take their text from returnWord
  // directly.
  auto* returnWords = make<TranslationLookup>(table);
  for (const LanguageMenus* language : languages) {
    auto* translation = make<Translation>(returnWords);
    translation->setLanguageCode(language->getLanguageCode());
    translation->setValue(returnWord(language->getLanguageCode()));
  }

  for (LanguageMenus* language : languages) {
    if (language == languages.front()) {
      header->setStartingMenuID(language->getObjectID());
      header->setDefaultMenuLanguage(language->getLanguageCode());
    }
    buildMainMenu(*language, copies, *table, menuPictures);
  }

  // The picture AVI has to be finished before the mux step gets its path. The writer in
  // `menuPictures` is no longer usable afterwards; only the count is still read.
  pictures.close();
  runHeaderMux(menuSource, subtitleFile, muxedFile, menuPictures.count);
  // Comes last, so a failure in any earlier step means that no project is written for an
  // incomplete menu.
  writeProject_(xmlPath, *header);
}

void HeaderMenu::buildMainMenu(LanguageMenus& language, const std::vector<Title*>& titles, MenuNode& table,
                               MenuPictures& pictures) {
  const std::u16string& code = language.getLanguageCode();
  auto* mainMenu = make<PemuMediaMenu>(&language);
  mainMenu->setMenuType(u"other");
  language.setStartingMenuID(mainMenu->getObjectID());

  std::vector<ButtonMenu*> titleButtons;
  for (Title* title : titles) {
    auto* button = make<ButtonMenu>(mainMenu);
    // The button joins the list further down, so the list is empty for the first title only.
    if (titleButtons.empty()) mainMenu->setStartingMenuItemID(button->getObjectID());
    button->setText(translationInto(lookupIn(table, title->getTranslationLookupID()), code));
    // The list size is still this button's index: the third title stands at 50 + 20 * 2 = 90.
    placeButton(factory_, *button, 50, 50 + kButtonHeight * static_cast<int32_t>(titleButtons.size()));
    titleButtons.push_back(button);
    auto* action = make<Action>(button);
    button->setSelectAction(action->getObjectID());

    const std::vector<Chapter*> chapters = descendantsOf<Chapter>(*title);
    // A title without chapters plays at once when selected; any other leads to its chapter menu.
    if (chapters.empty()) {
      auto* play = make<PlayAction>(action);
      play->setMediaObjectID(title->getObjectID());
      play->setTitleID(title->getObjectID());
      continue;
    }
    auto* transition = make<MenuTransitionAction>(action);
    PemuMediaMenu& chapterMenu = buildChapterMenu(language, *title, chapters, *mainMenu, table, pictures);
    // The target can be named only now, after the chapter menu has been built and has its
    // objectID.
    transition->setMenuID(chapterMenu.getObjectID());
  }

  // Leaving the menu leads back to the menu itself. The exit action is made after the buttons
  // because createMenuMedia expects the buttons to be the menu's first children.
  auto* exit = make<Action>(mainMenu);
  mainMenu->setExitAction(exit->getObjectID());
  make<MenuTransitionAction>(exit)->setMenuID(mainMenu->getObjectID());
  if (titleButtons.size() >= 2) {
    for (size_t b = 0; b < titleButtons.size(); ++b) {
      // The IDs are those of the neighbouring buttons, not of Action nodes. The first button gets
      // no up link and the last no down link.
      if (b + 1 < titleButtons.size()) titleButtons[b]->setDownAction(titleButtons[b + 1]->getObjectID());
      if (b > 0) titleButtons[b]->setUpAction(titleButtons[b - 1]->getObjectID());
    }
  }
  // The chapter menus added their pictures inside the loop, so this menu's come after them: after
  // two chapter menus of 4 and 3 buttons, starting from 0, its first picture is frame 7.
  addMenuPictures(pictures, *mainMenu);
}

PemuMediaMenu& HeaderMenu::buildChapterMenu(LanguageMenus& language, Title& title,
                                            const std::vector<Chapter*>& chapters, PemuMediaMenu& mainMenu,
                                            MenuNode& table, MenuPictures& pictures) {
  const std::u16string& code = language.getLanguageCode();
  auto* chapterMenu = make<PemuMediaMenu>(&language);
  std::vector<ButtonMenu*> buttons;
  for (const Chapter* chapter : chapters) {
    auto* chapterButton = make<ButtonMenu>(chapterMenu);
    if (buttons.empty()) chapterMenu->setStartingMenuItemID(chapterButton->getObjectID());
    chapterButton->setText(translationInto(lookupIn(table, chapter->getTranslationLookupID()), code));
    placeChapterButton(factory_, *chapterButton, static_cast<int32_t>(buttons.size()));
    buttons.push_back(chapterButton);
    auto* chapterAction = make<Action>(chapterButton);
    chapterButton->setSelectAction(chapterAction->getObjectID());
    auto* play = make<PlayAction>(chapterAction);
    // The chapter is what gets played, while the title ID still names the title it belongs to.
    play->setMediaObjectID(chapter->getObjectID());
    play->setTitleID(title.getObjectID());
  }
  auto* returnButton = make<ButtonMenu>(chapterMenu);
  // The return button takes the place after the last chapter. With ten chapters that is index 10,
  // the top of the second column at left 200, top 50.
  placeChapterButton(factory_, *returnButton, static_cast<int32_t>(buttons.size()));
  returnButton->setText(returnWord(code));
  buttons.push_back(returnButton);
  auto* returnAction = make<Action>(returnButton);
  returnButton->setSelectAction(returnAction->getObjectID());
  make<MenuTransitionAction>(returnAction)->setMenuID(mainMenu.getObjectID());

  // Up and down within a column, left and right across the columns of ten.
  const auto buttonAt = [&buttons](size_t index, ptrdiff_t step) -> int32_t {
    // Signed arithmetic is needed: index 0 with step -1 must give -1 and fail the range test
    // rather than wrap to a huge value.
    const ptrdiff_t other = static_cast<ptrdiff_t>(index) + step;
    return other >= 0 && other < static_cast<ptrdiff_t>(buttons.size()) ? buttons[other]->getObjectID() : -1;
  };
  // Links follow list order. With 12 buttons, button 1 has 11 to its right, button 5 has none
  // there and gets -1, and button 9 goes down to 10.
  for (size_t i = 0; i < buttons.size(); ++i) {
    buttons[i]->setUpAction(buttonAt(i, -1));
    buttons[i]->setDownAction(buttonAt(i, 1));
    buttons[i]->setLeftAction(buttonAt(i, -kChaptersPerColumn));
    buttons[i]->setRightAction(buttonAt(i, kChaptersPerColumn));
  }

  auto* exit = make<Action>(chapterMenu);
  chapterMenu->setExitAction(exit->getObjectID());
  make<MenuTransitionAction>(exit)->setMenuID(chapterMenu->getObjectID());
  // Every button, the return button included, must exist with its text and rectangle by now, since
  // one picture is made for each.
  addMenuPictures(pictures, *chapterMenu);
  return *chapterMenu;
}

void HeaderMenu::addMenuPictures(MenuPictures& pictures, PemuMediaMenu& menu) {
  std::vector<const MenuRectangle*> rectangles;
  std::vector<std::u16string> texts;
  for (const ButtonMenu* button : descendantsOf<ButtonMenu>(menu)) {
    const std::vector<MenuRectangle*> rectangle = descendantsOf<MenuRectangle>(*button);
    // Both lists grow together so that equal indexes mean the same button; a button without a
    // rectangle keeps its place with a null.
    rectangles.push_back(rectangle.empty() ? nullptr : rectangle.front());
    texts.push_back(button->getText());
  }
  SubtitleBuilder subtitles;
  if (!subtitles.writeMenuTextSubtitles(pictures.writer, pictures.width, pictures.height, rectangles, texts)) {
    throw PemuException("HeaderMenu::writeHeaderMenu unable to write the menu pictures");
  }
  const auto buttons = static_cast<int32_t>(texts.size());
  // The count is passed before it is raised, so it is the frame of this menu's first picture: a
  // first menu with 4 buttons uses frames 0 to 3, and the next one starts at 4.
  createMenuMedia(pictures.source, pictures.tracks, menu, pictures.count, buttons);
  pictures.count += buttons;
}

void HeaderMenu::createMenuMedia(MediaSource& menuSource, MenuTracks& menuTracks, PemuMediaMenu& menu,
                                 int32_t firstPicture, int32_t buttonCount) {
  std::vector<TrackSet> sets = addMenuMediaTracks(menuSource, {0.0});
  // The translation table is found by going up from the menu through its language to the root, so
  // the menu must already hang in the tree.
  MenuNode* language = menu.getParent();
  MenuNode* root = language ? language->getParent() : nullptr;
  const std::vector<MenuNode*> tables =
      root ? root->getChildrenByType(TranslationTable::kTypeName) : std::vector<MenuNode*>{};
  if (tables.empty()) throw PemuException("HeaderMenu::createMenuMedia() there is no  translationTable defined.");
  const auto* languageMenus = dynamic_cast<const LanguageMenus*>(language);
  const std::u16string code = languageMenus ? languageMenus->getLanguageCode() : std::u16string();

  const auto keep = [&menuTracks](std::unique_ptr<MediaTrack>& track) {
    // Ownership passes from the unique_ptr to the tree, and the link is set in both directions.
    // The pointer in the set is null afterwards, so a track's fields must be filled in before
    // this.
    MediaTrack* kept = track.release();
    kept->setParent(&menuTracks);
    menuTracks.addChild(kept);
    return kept->getObjectID();
  };
  // The stream the pictures get in the muxed file: after its video and audio streams.
  int32_t stream = 1;
  for (TrackSet& set : sets) {
    // Starts again for each set, so the overlays use the number from the last one: with two audio
    // tracks it ends at 3, after video 0 and audio 1 and 2.
    stream = 1;
    if (set.videoTrack) menu.setBackgroundVideoID(keep(set.videoTrack));
    for (size_t j = 0; j < set.audioTracks.size(); ++j) {
      auto* lookup = make<TranslationLookup>(tables.front());
      auto* translation = make<Translation>(lookup);
      translation->setLanguageCode(code);
      translation->setValue(u"Audio " + intToWString(static_cast<int32_t>(j)));
      set.audioTracks[j]->setTranslationLookupID(lookup->getObjectID());
      set.audioTracks[j]->setLanguageCode(code);
      // Every audio track raises the stream number, but only the first joins the menu; the others
      // are destroyed together with `sets`.
      if (j == 0) menu.setBackgroundAudioID(keep(set.audioTracks[j]));
      ++stream;
    }
  }

  for (int32_t i = 0; i < buttonCount; ++i) {
    auto* overlay = make<MediaTrack>(&menuTracks);
    overlay->setMediaSourceID(menuSource.getObjectID());
    overlay->setTrackID(makeStreamTrackId(stream, u"sb"));
    // Each overlay covers a single picture: with a first picture of 4, the third button gets start
    // frame 6 and end frame 7.
    overlay->setStartFrame(firstPicture + i);
    overlay->setEndFrame(firstPicture + i + 1);
    overlay->setType(u"subtitle");
    // Child i of the menu has to be the button whose text is in picture i. A child of another type
    // in between would leave its overlay unassigned and shift the pairing.
    if (auto* button = dynamic_cast<ButtonMenu*>(menu.getChild(static_cast<uint32_t>(i)))) {
      button->setOverlayID(overlay->getObjectID());
    }
  }
}
