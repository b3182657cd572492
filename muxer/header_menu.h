#pragma once
// The header menu: an automatic menu for a project. For every language of the first title it makes a main menu
// with one button per title and, for every title with chapters, a chapter menu with one button per chapter and a
// return button. The button texts are drawn as bitmap-subtitle pictures (picture i of a menu shows its button i
// highlighted) and muxed over the menu video by a run of the muxing library; the new menu tree, which refers to
// that muxed file, is written as project XML.
//
// Layout: buttons are 200 x 20; title button B at (50, 50 + 20 B); chapter button k at
// (50 + 150 (k div 10), 50 + 20 (k mod 10)), the return button where a chapter button n would stand after n
// chapters. The pictures lie in the subtitle stream per language: the chapter menus of its titles in title
// order, then its main menu.

#include "muxer/subtitles/subtitle_builder.h"
#include "muxer/title_writer.h"
#include "project/menu_nodes.h"
#include "project/node_factory.h"

#include <cstdint>
#include <string>
#include <vector>

class HeaderMenu {
 public:
  // `writeProject` writes the menu tree (the generator's validating writer); the muxing library that muxes the
  // menu is loaded from `muxingLibraryFolder` (empty: the running program's own folder).
  HeaderMenu(ProjectWriter writeProject, std::string muxingLibraryFolder);

  // Builds the header menu of the project under `root` over the menu video `headerMenuFolder` (an AVI file) and
  // writes it as project XML to `xmlPath`. Work files: workFolder + "headMenuSubtitle.avi" (the pictures) and
  // workFolder + "headMenu.avi" (the muxed menu video); a build that fails before the picture file is finished
  // removes it. Throws PemuException: for a project without a Title, a first title without translations, a
  // translation lookup that is not in the project's first table, a child of a Title that is not a source, track
  // or chapter, a menu video that cannot be read, a failed mux, or a menu tree that fails validation.
  void writeHeaderMenu(const std::u16string& xmlPath, MenuNode& root, const std::u16string& headerMenuFolder,
                       const std::u16string& workFolder);

  // Hangs the menu's media under `menuTracks`: the menu video's video track (the menu's background video), its
  // first audio track (the background audio; every audio stream gets a lookup "Audio <j>" in the menu's
  // language), and one subtitle track per button, pictures firstPicture + i, the button's overlay.
  void createMenuMedia(MediaSource& menuSource, MenuTracks& menuTracks, PemuMediaMenu& menu, int32_t firstPicture,
                       int32_t buttonCount);

  // One run of the muxing library: the menu video with the picture file as its subtitle stream, into `output`.
  // Prints "HeaderMenu::muxInSubtitle failed: " and the reason when it fails, and throws PemuException.
  void muxInSubtitle(const std::string& output, const std::string& video, const std::string& subtitle);

  // The position behind the list type of the first LIST "PMNU" at or after `start`, where its MENU tree begins.
  // The walk goes into RIFF forms and into lists whose type begins with "AVI", and steps over everything else
  // (sizes rounded up to even). Throws PemuException when the file holds no such list or its chunks do not
  // hold together.
  static int64_t findMenuStart(const std::u16string& file, uint64_t start);

 private:
  // The picture file of the menus' buttons and what the pictures are drawn for.
  struct MenuPictures {
    AviWriter* writer;
    int32_t width;
    int32_t height;
    MediaSource& source;
    MenuTracks& tracks;
    int32_t count;  // pictures written so far
  };

  template <class Node>
  Node* make(MenuNode* parent);
  // The main menu of one language: a button per title (copies), each playing its title or opening its chapter
  // menu; then its pictures.
  void buildMainMenu(LanguageMenus& language, const std::vector<Title*>& titles, MenuNode& table,
                     MenuPictures& pictures);
  // The chapter menu of one title in one language: a button per chapter and the return button to the main menu,
  // linked in columns of ten; then its pictures.
  PemuMediaMenu& buildChapterMenu(LanguageMenus& language, Title& title, const std::vector<Chapter*>& chapters,
                                  PemuMediaMenu& mainMenu, MenuNode& table, MenuPictures& pictures);
  // The menu's buttons, their texts and pictures; the picture count grows by the number of buttons.
  void addMenuPictures(MenuPictures& pictures, PemuMediaMenu& menu);
  // Muxes the pictures over the menu video into `outputFile`, which the menu source then names; nothing happens
  // without pictures.
  void runHeaderMux(MediaSource& menuSource, const std::u16string& subtitleFile, const std::u16string& outputFile,
                    int32_t pictureCount);

  ProjectWriter writeProject_;
  std::string muxingLibraryFolder_;
  MenuGeneratorFactory factory_;
};

// A copy of the node's own fields that a header menu keeps, made under `parent`: a MediaSource's type and
// location; a MediaTrack's source, track id and type, with times, lookup and language for audio tracks and
// frames for the others; a Chapter's lookup; a TranslationLookup with copies of its translations. Null for any
// other kind of node.
MenuNode* createMenuNodeCopy(MenuGeneratorFactory& factory, const MenuNode& node, MenuNode* parent);

// A "menuAvi" MediaSource for the AVI file at `location` under `parent`; gives the file's frame size. Throws
// PemuException "Unable to open file : <path>" when the file cannot be read.
MediaSource* addMenuAviSource(MenuGeneratorFactory& factory, const std::u16string& location, MenuNode* parent,
                              int32_t& width, int32_t& height);

// The progress callback of the menu mux: notes the mux as done once current reaches total, and prints the
// total, the count every 100 steps and at the end, and any message, on standard output. Gives current.
int headerMuxProgress(void* context, int current, int total, const char* message);

// Whether the last menu mux has ended (set by its progress callback or by its failure).
bool headerMuxDone();
