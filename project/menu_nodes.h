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
  uint64_t getMenuLink() const { return menuLink; }
  void setMenuLink(uint64_t value) { menuLink = value; }
  int32_t getStartingMenuID() const { return startingMenuID; }
  void setStartingMenuID(int32_t id) { startingMenuID = id; }
  const std::u16string& getDefaultMenuLanguage() const { return defaultMenuLanguage; }
  void setDefaultMenuLanguage(std::u16string_view text) { defaultMenuLanguage.assign(text); }
  const std::u16string& getVersion() const { return version; }
  void setVersion(std::u16string_view text) { version.assign(text); }

private:
  uint64_t menuLink = 0;
  int32_t startingMenuID = -1;
  std::u16string defaultMenuLanguage;
  std::u16string version = u"1.0";
};

// The menus of one language.
class LanguageMenus final : public MenuNode {
public:
  static constexpr std::u16string_view kTypeName = u"LanguageMenus";
  LanguageMenus() : MenuNode(kTypeName) {}

  const std::u16string& getLanguageCode() const { return languageCode; }
  void setLanguageCode(std::u16string_view text) { languageCode.assign(text); }
  int32_t getStartingMenuID() const { return startingMenuID; }
  void setStartingMenuID(int32_t id) { startingMenuID = id; }
  // The effective root menu: rootMenuID, or the starting menu while rootMenuID is -1.
  int32_t getRootMenuID() const { return rootMenuID == -1 ? startingMenuID : rootMenuID; }
  void setRootMenuID(int32_t id) { rootMenuID = id; }

private:
  std::u16string languageCode;
  int32_t startingMenuID = -1;
  int32_t rootMenuID = -1;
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

  int32_t getBackgroundVideoID() const { return backgroundVideoID; }
  void setBackgroundVideoID(int32_t id) { backgroundVideoID = id; }
  int32_t getBackgroundAudioID() const { return backgroundAudioID; }
  void setBackgroundAudioID(int32_t id) { backgroundAudioID = id; }
  int32_t getStartingMenuItemID() const { return startingMenuItemID; }
  void setStartingMenuItemID(int32_t id) { startingMenuItemID = id; }
  int32_t getExitAction() const { return exitAction; }
  void setExitAction(int32_t id) { exitAction = id; }
  int32_t getEnterAction() const { return enterAction; }
  void setEnterAction(int32_t id) { enterAction = id; }
  const std::u16string& getMenuName() const { return menuName; }
  void setMenuName(std::u16string_view text) { menuName.assign(text); }
  const std::u16string& getMenuType() const { return menuType; }
  void setMenuType(std::u16string_view text) { menuType.assign(text); }

private:
  int32_t backgroundVideoID = -1;
  int32_t backgroundAudioID = -1;
  int32_t startingMenuItemID = -1;
  int32_t exitAction = -1;
  int32_t enterAction = -1;
  std::u16string menuName;
  std::u16string menuType;
};

// One button of a menu; the four direction fields name the buttons reached by moving.
class ButtonMenu final : public MenuNode {
public:
  static constexpr std::u16string_view kTypeName = u"ButtonMenu";
  ButtonMenu() : MenuNode(kTypeName) {}

  int32_t getOverlayID() const { return overlayID; }
  void setOverlayID(int32_t id) { overlayID = id; }
  int32_t getSelectAction() const { return selectAction; }
  void setSelectAction(int32_t id) { selectAction = id; }
  const std::u16string& getText() const { return text; }
  void setText(std::u16string_view value) { text.assign(value); }
  int32_t getUpAction() const { return upAction; }
  void setUpAction(int32_t id) { upAction = id; }
  int32_t getDownAction() const { return downAction; }
  void setDownAction(int32_t id) { downAction = id; }
  int32_t getLeftAction() const { return leftAction; }
  void setLeftAction(int32_t id) { leftAction = id; }
  int32_t getRightAction() const { return rightAction; }
  void setRightAction(int32_t id) { rightAction = id; }

private:
  int32_t overlayID = -1;
  int32_t selectAction = -1;
  std::u16string text;
  int32_t upAction = -1;
  int32_t downAction = -1;
  int32_t leftAction = -1;
  int32_t rightAction = -1;
};

// The area of a button on the menu picture.
class MenuRectangle final : public MenuNode {
public:
  static constexpr std::u16string_view kTypeName = u"MenuRectangle";
  MenuRectangle() : MenuNode(kTypeName) {}

  int32_t getTop() const { return top; }
  void setTop(int32_t value) { top = value; }
  int32_t getLeft() const { return left; }
  void setLeft(int32_t value) { left = value; }
  int32_t getWidth() const { return width; }
  void setWidth(int32_t value) { width = value; }
  int32_t getHeight() const { return height; }
  void setHeight(int32_t value) { height = value; }

private:
  int32_t top = -1;
  int32_t left = -1;
  int32_t width = -1;
  int32_t height = -1;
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

  int32_t getMediaObjectID() const { return mediaObjectID; }
  void setMediaObjectID(int32_t id) { mediaObjectID = id; }
  int32_t getTitleID() const { return titleID; }
  void setTitleID(int32_t id) { titleID = id; }

protected:
  explicit PlayAction(std::u16string_view name) : MenuNode(name) {}

private:
  int32_t mediaObjectID = -1;
  int32_t titleID = -1;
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

  int32_t getMenuID() const { return menuID; }
  void setMenuID(int32_t id) { menuID = id; }

private:
  int32_t menuID = -1;
};

// Moves the selection to another button.
class ButtonTransitionAction final : public MenuNode {
public:
  static constexpr std::u16string_view kTypeName = u"ButtonTransitionAction";
  ButtonTransitionAction() : MenuNode(kTypeName) {}

  int32_t getButtonMenuID() const { return buttonMenuID; }
  void setButtonMenuID(int32_t id) { buttonMenuID = id; }

private:
  int32_t buttonMenuID = -1;
};

// Switches one track of a title; the two concrete kinds below differ only in the kind of track.
class TrackSelectAction : public MenuNode {
public:
  int32_t getTitleID() const { return titleID; }
  void setTitleID(int32_t id) { titleID = id; }
  const std::u16string& getTrackID() const { return trackID; }
  void setTrackID(std::u16string_view text) { trackID.assign(text); }

protected:
  explicit TrackSelectAction(std::u16string_view name) : MenuNode(name) {}

private:
  int32_t titleID = -1;
  std::u16string trackID;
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

  const std::u16string& getLocation() const { return location; }
  void setLocation(std::u16string_view text) { location.assign(text); }
  const std::u16string& getMediaType() const { return mediaType; }
  void setMediaType(std::u16string_view text) { mediaType.assign(text); }
  // Where this source's data lies in the media file (for a menu video, its copy in the menu list).
  uint64_t getOffset() const { return offset; }
  void setOffset(uint64_t value) { offset = value; }
  // The byte size of the source's file.
  uint64_t getSize() const { return size; }
  void setSize(uint64_t value) { size = value; }
  // A group number that only the muxer uses while it prepares the sources of a title; no file carries it.
  int32_t getSourceGroup() const { return sourceGroup; }
  void setSourceGroup(int32_t value) { sourceGroup = value; }

private:
  std::u16string location;
  std::u16string mediaType;
  uint64_t offset = 0;
  uint64_t size = 0;
  int32_t sourceGroup = 0;
};

// One track of a source. Video and bitmap-subtitle tracks (track ids whose third and fourth characters are "dc"
// or "sb") are cut by frame numbers, every other track by times in seconds; the node keeps all four fields.
class MediaTrack final : public MenuNode {
public:
  static constexpr std::u16string_view kTypeName = u"MediaTrack";
  MediaTrack() : MenuNode(kTypeName) {}

  int32_t getMediaSourceID() const { return mediaSourceID; }
  void setMediaSourceID(int32_t id) { mediaSourceID = id; }
  const std::u16string& getTrackID() const { return trackID; }
  void setTrackID(std::u16string_view text) { trackID.assign(text); }
  const std::u16string& getSourceTrackID() const { return sourceTrackID; }
  void setSourceTrackID(std::u16string_view text) { sourceTrackID.assign(text); }
  int32_t getStartFrame() const { return startFrame; }
  void setStartFrame(int32_t frame) { startFrame = frame; }
  int32_t getEndFrame() const { return endFrame; }
  void setEndFrame(int32_t frame) { endFrame = frame; }
  double getStartTime() const { return startTime; }
  void setStartTime(double seconds) { startTime = seconds; }
  double getEndTime() const { return endTime; }
  void setEndTime(double seconds) { endTime = seconds; }
  const std::u16string& getLanguageCode() const { return languageCode; }
  void setLanguageCode(std::u16string_view text) { languageCode.assign(text); }
  int32_t getTranslationLookupID() const { return translationLookupID; }
  void setTranslationLookupID(int32_t id) { translationLookupID = id; }
  const std::u16string& getType() const { return type; }
  void setType(std::u16string_view text) { type.assign(text); }

private:
  int32_t mediaSourceID = -1;
  std::u16string trackID;
  std::u16string sourceTrackID = u"none";
  int32_t startFrame = 0;
  int32_t endFrame = -1;
  double startTime = 0.0;
  double endTime = 0.0;
  std::u16string languageCode;
  int32_t translationLookupID = -1;
  std::u16string type;
};

class Title final : public MenuNode {
public:
  static constexpr std::u16string_view kTypeName = u"Title";
  Title() : MenuNode(kTypeName) {}

  int32_t getTranslationLookupID() const { return translationLookupID; }
  void setTranslationLookupID(int32_t id) { translationLookupID = id; }
  const std::u16string& getDefaultAudioTrack() const { return defaultAudioTrack; }
  void setDefaultAudioTrack(std::u16string_view text) { defaultAudioTrack.assign(text); }
  const std::u16string& getDefaultSubtitleTrack() const { return defaultSubtitleTrack; }
  void setDefaultSubtitleTrack(std::u16string_view text) { defaultSubtitleTrack.assign(text); }

private:
  int32_t translationLookupID = -1;
  std::u16string defaultAudioTrack;
  std::u16string defaultSubtitleTrack;
};

class Chapter final : public MenuNode {
public:
  static constexpr std::u16string_view kTypeName = u"Chapter";
  Chapter() : MenuNode(kTypeName) {}

  int32_t getTranslationLookupID() const { return translationLookupID; }
  void setTranslationLookupID(int32_t id) { translationLookupID = id; }

private:
  int32_t translationLookupID = -1;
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

  const std::u16string& getLanguageCode() const { return languageCode; }
  void setLanguageCode(std::u16string_view text) { languageCode.assign(text); }
  const std::u16string& getValue() const { return value; }
  void setValue(std::u16string_view text) { value.assign(text); }

private:
  std::u16string languageCode;
  std::u16string value;
};
