#pragma once
// The node classes of a project tree that are not metadata: the root, the menu layer with its actions, the media
// layer, titles and translations.
//
// Each class's type name is its project XML element name (kTypeName). Fields are named after the XML attributes
// that carry them and have a getter and a setter of the same name. Integer fields start at -1 (not set; reference
// fields hold the objectID of another node of the tree), texts start empty, except where a field says otherwise.

#include <cstdint>
#include <string>
#include <string_view>

#include "project/menu_node.h"

// The root of every project tree.
class PemuMediaManager final : public MenuNode {
 public:
  static constexpr std::u16string_view kTypeName = u"PemuMediaManager";
  PemuMediaManager() : MenuNode(kTypeName) {}

  // Carried only by the menu chunk, right after the root record's header; no XML attribute. The chunk reader
  // stores what it finds, the chunk writer always writes 0.
  uint64_t getMenuLink() const { return menuLink_; }
  void setMenuLink(uint64_t value) { menuLink_ = value; }
  int32_t getStartingMenuID() const { return startingMenuID_; }
  void setStartingMenuID(int32_t id) { startingMenuID_ = id; }
  const std::u16string& getDefaultMenuLanguage() const { return defaultMenuLanguage_; }
  void setDefaultMenuLanguage(std::u16string_view text) { defaultMenuLanguage_.assign(text); }
  const std::u16string& getVersion() const { return version_; }
  void setVersion(std::u16string_view text) { version_.assign(text); }

 private:
  uint64_t menuLink_ = 0;
  int32_t startingMenuID_ = -1;
  std::u16string defaultMenuLanguage_;
  std::u16string version_ = u"1.0";
};

// The menus of one language.
class LanguageMenus final : public MenuNode {
 public:
  static constexpr std::u16string_view kTypeName = u"LanguageMenus";
  LanguageMenus() : MenuNode(kTypeName) {}

  const std::u16string& getLanguageCode() const { return languageCode_; }
  void setLanguageCode(std::u16string_view text) { languageCode_.assign(text); }
  int32_t getStartingMenuID() const { return startingMenuID_; }
  void setStartingMenuID(int32_t id) { startingMenuID_ = id; }
  // The effective root menu: rootMenuID, or the starting menu while rootMenuID is -1.
  int32_t getRootMenuID() const { return rootMenuID_ == -1 ? startingMenuID_ : rootMenuID_; }
  void setRootMenuID(int32_t id) { rootMenuID_ = id; }

 private:
  std::u16string languageCode_;
  int32_t startingMenuID_ = -1;
  int32_t rootMenuID_ = -1;
};

// The container of a project's media: menu tracks and titles.
class Media final : public MenuNode {
 public:
  static constexpr std::u16string_view kTypeName = u"Media";
  Media() : MenuNode(kTypeName) {}
};

// One menu screen.
class PemuMediaMenu final : public MenuNode {
 public:
  static constexpr std::u16string_view kTypeName = u"PemuMediaMenu";
  PemuMediaMenu() : MenuNode(kTypeName) {}

  int32_t getBackgroundVideoID() const { return backgroundVideoID_; }
  void setBackgroundVideoID(int32_t id) { backgroundVideoID_ = id; }
  int32_t getBackgroundAudioID() const { return backgroundAudioID_; }
  void setBackgroundAudioID(int32_t id) { backgroundAudioID_ = id; }
  int32_t getStartingMenuItemID() const { return startingMenuItemID_; }
  void setStartingMenuItemID(int32_t id) { startingMenuItemID_ = id; }
  int32_t getExitAction() const { return exitAction_; }
  void setExitAction(int32_t id) { exitAction_ = id; }
  int32_t getEnterAction() const { return enterAction_; }
  void setEnterAction(int32_t id) { enterAction_ = id; }
  const std::u16string& getMenuName() const { return menuName_; }
  void setMenuName(std::u16string_view text) { menuName_.assign(text); }
  const std::u16string& getMenuType() const { return menuType_; }
  void setMenuType(std::u16string_view text) { menuType_.assign(text); }

 private:
  int32_t backgroundVideoID_ = -1;
  int32_t backgroundAudioID_ = -1;
  int32_t startingMenuItemID_ = -1;
  int32_t exitAction_ = -1;
  int32_t enterAction_ = -1;
  std::u16string menuName_;
  std::u16string menuType_;
};

// One button of a menu; the four direction fields name the buttons reached by moving.
class ButtonMenu final : public MenuNode {
 public:
  static constexpr std::u16string_view kTypeName = u"ButtonMenu";
  ButtonMenu() : MenuNode(kTypeName) {}

  int32_t getOverlayID() const { return overlayID_; }
  void setOverlayID(int32_t id) { overlayID_ = id; }
  int32_t getSelectAction() const { return selectAction_; }
  void setSelectAction(int32_t id) { selectAction_ = id; }
  const std::u16string& getText() const { return text_; }
  void setText(std::u16string_view value) { text_.assign(value); }
  int32_t getUpAction() const { return upAction_; }
  void setUpAction(int32_t id) { upAction_ = id; }
  int32_t getDownAction() const { return downAction_; }
  void setDownAction(int32_t id) { downAction_ = id; }
  int32_t getLeftAction() const { return leftAction_; }
  void setLeftAction(int32_t id) { leftAction_ = id; }
  int32_t getRightAction() const { return rightAction_; }
  void setRightAction(int32_t id) { rightAction_ = id; }

 private:
  int32_t overlayID_ = -1;
  int32_t selectAction_ = -1;
  std::u16string text_;
  int32_t upAction_ = -1;
  int32_t downAction_ = -1;
  int32_t leftAction_ = -1;
  int32_t rightAction_ = -1;
};

// The area of a button on the menu picture.
class MenuRectangle final : public MenuNode {
 public:
  static constexpr std::u16string_view kTypeName = u"MenuRectangle";
  MenuRectangle() : MenuNode(kTypeName) {}

  int32_t getTop() const { return top_; }
  void setTop(int32_t value) { top_ = value; }
  int32_t getLeft() const { return left_; }
  void setLeft(int32_t value) { left_ = value; }
  int32_t getWidth() const { return width_; }
  void setWidth(int32_t value) { width_ = value; }
  int32_t getHeight() const { return height_; }
  void setHeight(int32_t value) { height_ = value; }

 private:
  int32_t top_ = -1;
  int32_t left_ = -1;
  int32_t width_ = -1;
  int32_t height_ = -1;
};

// The list of actions that run together.
class Action final : public MenuNode {
 public:
  static constexpr std::u16string_view kTypeName = u"Action";
  Action() : MenuNode(kTypeName) {}
};

// Plays a title, or a title's chapter.
class PlayAction : public MenuNode {
 public:
  static constexpr std::u16string_view kTypeName = u"PlayAction";
  PlayAction() : MenuNode(kTypeName) {}

  int32_t getMediaObjectID() const { return mediaObjectID_; }
  void setMediaObjectID(int32_t id) { mediaObjectID_ = id; }
  int32_t getTitleID() const { return titleID_; }
  void setTitleID(int32_t id) { titleID_ = id; }

 protected:
  explicit PlayAction(std::u16string_view name) : MenuNode(name) {}

 private:
  int32_t mediaObjectID_ = -1;
  int32_t titleID_ = -1;
};

// Plays from the current offset; the fields are those of PlayAction.
class PlayFromCurrentOffsetAction final : public PlayAction {
 public:
  static constexpr std::u16string_view kTypeName = u"PlayFromCurrentOffsetAction";
  PlayFromCurrentOffsetAction() : PlayAction(kTypeName) {}
};

// Goes to another menu.
class MenuTransitionAction final : public MenuNode {
 public:
  static constexpr std::u16string_view kTypeName = u"MenuTransitionAction";
  MenuTransitionAction() : MenuNode(kTypeName) {}

  int32_t getMenuID() const { return menuID_; }
  void setMenuID(int32_t id) { menuID_ = id; }

 private:
  int32_t menuID_ = -1;
};

// Moves the selection to another button.
class ButtonTransitionAction final : public MenuNode {
 public:
  static constexpr std::u16string_view kTypeName = u"ButtonTransitionAction";
  ButtonTransitionAction() : MenuNode(kTypeName) {}

  int32_t getButtonMenuID() const { return buttonMenuID_; }
  void setButtonMenuID(int32_t id) { buttonMenuID_ = id; }

 private:
  int32_t buttonMenuID_ = -1;
};

// Switches one track of a title; the two concrete kinds below differ only in the kind of track.
class TrackSelectAction : public MenuNode {
 public:
  int32_t getTitleID() const { return titleID_; }
  void setTitleID(int32_t id) { titleID_ = id; }
  const std::u16string& getTrackID() const { return trackID_; }
  void setTrackID(std::u16string_view text) { trackID_.assign(text); }

 protected:
  explicit TrackSelectAction(std::u16string_view name) : MenuNode(name) {}

 private:
  int32_t titleID_ = -1;
  std::u16string trackID_;
};

class SubtitleSelectAction final : public TrackSelectAction {
 public:
  static constexpr std::u16string_view kTypeName = u"SubtitleSelectAction";
  SubtitleSelectAction() : TrackSelectAction(kTypeName) {}
};

class AudioSelectAction final : public TrackSelectAction {
 public:
  static constexpr std::u16string_view kTypeName = u"AudioSelectAction";
  AudioSelectAction() : TrackSelectAction(kTypeName) {}
};

// The sources and tracks of the menus.
class MenuTracks final : public MenuNode {
 public:
  static constexpr std::u16string_view kTypeName = u"MenuTracks";
  MenuTracks() : MenuNode(kTypeName) {}
};

// One source file of a project.
class MediaSource final : public MenuNode {
 public:
  static constexpr std::u16string_view kTypeName = u"MediaSource";
  MediaSource() : MenuNode(kTypeName) {}

  const std::u16string& getLocation() const { return location_; }
  void setLocation(std::u16string_view text) { location_.assign(text); }
  const std::u16string& getMediaType() const { return mediaType_; }
  void setMediaType(std::u16string_view text) { mediaType_.assign(text); }
  // Where this source's data lies in the media file (for a menu video, its copy in the menu list).
  uint64_t getOffset() const { return offset_; }
  void setOffset(uint64_t value) { offset_ = value; }
  // The byte size of the source's file.
  uint64_t getSize() const { return size_; }
  void setSize(uint64_t value) { size_ = value; }
  // A group number that only the muxer uses while it prepares the sources of a title; no file carries it.
  int32_t getSourceGroup() const { return sourceGroup_; }
  void setSourceGroup(int32_t value) { sourceGroup_ = value; }

 private:
  std::u16string location_;
  std::u16string mediaType_;
  uint64_t offset_ = 0;
  uint64_t size_ = 0;
  int32_t sourceGroup_ = 0;
};

// One track of a source. Video and bitmap-subtitle tracks (track ids whose third and fourth characters are "dc"
// or "sb") are cut by frame numbers, every other track by times in seconds; the node keeps all four fields.
class MediaTrack final : public MenuNode {
 public:
  static constexpr std::u16string_view kTypeName = u"MediaTrack";
  MediaTrack() : MenuNode(kTypeName) {}

  int32_t getMediaSourceID() const { return mediaSourceID_; }
  void setMediaSourceID(int32_t id) { mediaSourceID_ = id; }
  const std::u16string& getTrackID() const { return trackID_; }
  void setTrackID(std::u16string_view text) { trackID_.assign(text); }
  const std::u16string& getSourceTrackID() const { return sourceTrackID_; }
  void setSourceTrackID(std::u16string_view text) { sourceTrackID_.assign(text); }
  int32_t getStartFrame() const { return startFrame_; }
  void setStartFrame(int32_t frame) { startFrame_ = frame; }
  int32_t getEndFrame() const { return endFrame_; }
  void setEndFrame(int32_t frame) { endFrame_ = frame; }
  double getStartTime() const { return startTime_; }
  void setStartTime(double seconds) { startTime_ = seconds; }
  double getEndTime() const { return endTime_; }
  void setEndTime(double seconds) { endTime_ = seconds; }
  const std::u16string& getLanguageCode() const { return languageCode_; }
  void setLanguageCode(std::u16string_view text) { languageCode_.assign(text); }
  int32_t getTranslationLookupID() const { return translationLookupID_; }
  void setTranslationLookupID(int32_t id) { translationLookupID_ = id; }
  const std::u16string& getType() const { return type_; }
  void setType(std::u16string_view text) { type_.assign(text); }

 private:
  int32_t mediaSourceID_ = -1;
  std::u16string trackID_;
  std::u16string sourceTrackID_ = u"none";
  int32_t startFrame_ = 0;
  int32_t endFrame_ = -1;
  double startTime_ = 0.0;
  double endTime_ = 0.0;
  std::u16string languageCode_;
  int32_t translationLookupID_ = -1;
  std::u16string type_;
};

class Title final : public MenuNode {
 public:
  static constexpr std::u16string_view kTypeName = u"Title";
  Title() : MenuNode(kTypeName) {}

  int32_t getTranslationLookupID() const { return translationLookupID_; }
  void setTranslationLookupID(int32_t id) { translationLookupID_ = id; }
  const std::u16string& getDefaultAudioTrack() const { return defaultAudioTrack_; }
  void setDefaultAudioTrack(std::u16string_view text) { defaultAudioTrack_.assign(text); }
  const std::u16string& getDefaultSubtitleTrack() const { return defaultSubtitleTrack_; }
  void setDefaultSubtitleTrack(std::u16string_view text) { defaultSubtitleTrack_.assign(text); }

 private:
  int32_t translationLookupID_ = -1;
  std::u16string defaultAudioTrack_;
  std::u16string defaultSubtitleTrack_;
};

class Chapter final : public MenuNode {
 public:
  static constexpr std::u16string_view kTypeName = u"Chapter";
  Chapter() : MenuNode(kTypeName) {}

  int32_t getTranslationLookupID() const { return translationLookupID_; }
  void setTranslationLookupID(int32_t id) { translationLookupID_ = id; }

 private:
  int32_t translationLookupID_ = -1;
};

class TranslationTable final : public MenuNode {
 public:
  static constexpr std::u16string_view kTypeName = u"TranslationTable";
  TranslationTable() : MenuNode(kTypeName) {}
};

// Groups the translations of one text; other nodes refer to it by its objectID.
class TranslationLookup final : public MenuNode {
 public:
  static constexpr std::u16string_view kTypeName = u"TranslationLookup";
  TranslationLookup() : MenuNode(kTypeName) {}
};

class Translation final : public MenuNode {
 public:
  static constexpr std::u16string_view kTypeName = u"Translation";
  Translation() : MenuNode(kTypeName) {}

  const std::u16string& getLanguageCode() const { return languageCode_; }
  void setLanguageCode(std::u16string_view text) { languageCode_.assign(text); }
  const std::u16string& getValue() const { return value_; }
  void setValue(std::u16string_view text) { value_.assign(text); }

 private:
  std::u16string languageCode_;
  std::u16string value_;
};
