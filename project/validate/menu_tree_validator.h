#pragma once
// Checks a project tree before it is written out and muxed: which element may stand under which, that every
// objectID occurs once, the values of the elements' fields, the references that fields make to other elements by
// objectID, the tracks that titles expect, and that the media files named by sources exist.
//
// One top-level run walks the whole tree and never stops at the first problem: every problem adds one line to the
// error text (while the text stays below its cap) and is counted. Nothing is thrown, nothing in the tree changes,
// and no file is opened (existence is a stat of the name, so a FIFO named as a media file cannot hang a run).
//
// Lines come in this order: every structure line of the whole tree (in pre-order), then the root's parent line,
// then the lines of the element checks in pre-order.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

class MenuNode;

// What the checks of one title need to know while its chapters and tracks are checked.
class TitleTrackContext {
 public:
  virtual ~TitleTrackContext() = default;

  // The default tracks of the title being checked; "none" means no default.
  std::u16string titleAudioTrack;
  std::u16string titleSubtitleTrack;
  // Set while a title is being checked.
  bool active = false;
  // What the tracks checked since the title's or the chapter's check began have shown: whether a video track was
  // among them, and each track id with the type of its first track.
  bool videoTrackSeen = false;
  std::map<std::u16string, std::u16string> trackTypes;
};

class MenuTreeValidator {
 public:
  MenuTreeValidator() = default;
  virtual ~MenuTreeValidator() = default;
  MenuTreeValidator(const MenuTreeValidator&) = delete;
  MenuTreeValidator& operator=(const MenuTreeValidator&) = delete;

  // Lines are added only while the text plus the line and its newline stays below `length` characters.
  void setMaxErrorTextLength(uint32_t length) { maxErrorTextLength_ = length; }

  // Checks `node` and its subtree; true when nothing failed. `topLevel` starts a run (a fresh count, text and
  // registry, and the structure walk) and is set for the root of the tree only.
  bool validate(const MenuNode& node, bool topLevel);

  // Errors of the last run, every one counted even when its line did not fit into the text.
  int32_t getErrorCount() const { return errorCount_; }
  // The lines of the last run, each ended by a newline.
  std::u16string getErrorText() const { return errorText_; }

  void reportError(std::u16string_view message);
  // Validates every child, whatever the earlier answers were; true when all passed.
  bool validateChildren(const MenuNode& node);

 private:
  using Check = bool (MenuTreeValidator::*)(const MenuNode& node);
  using ChildRules = std::map<std::u16string, std::map<std::u16string, bool, std::less<>>, std::less<>>;
  // The check of one type name, and whether a node is of the class the check reads.
  struct Dispatch {
    std::u16string_view typeName;
    Check check;
    bool (*holds)(const MenuNode& node);
  };

  void checkStructure(const MenuNode& node);
  const ChildRules& getChildRules();
  static const Dispatch* dispatchFor(std::u16string_view typeName);

  // Checks shared by the element checks.
  bool checkTargetType(const MenuNode& node, int32_t objectID, std::initializer_list<std::u16string_view> expected,
                       bool required);
  bool checkPath(const MenuNode& node, std::u16string_view path, bool required);

  // Menu, media and title elements.
  bool checkPemuMediaManager(const MenuNode& node);
  bool checkLanguageMenus(const MenuNode& node);
  bool checkPemuMediaMenu(const MenuNode& node);
  bool checkButtonMenu(const MenuNode& node);
  bool checkPlayAction(const MenuNode& node);
  bool checkMenuTransitionAction(const MenuNode& node);
  bool checkButtonTransitionAction(const MenuNode& node);
  bool checkSelectAction(const MenuNode& node);
  bool checkMediaSource(const MenuNode& node);
  bool checkMediaTrack(const MenuNode& node);
  bool checkTitle(const MenuNode& node);
  bool checkChapter(const MenuNode& node);

  // Metadata elements.
  bool checkMetaData(const MenuNode& node);
  bool checkCodecInfoMetaData(const MenuNode& node);
  bool checkCodecSettingsMetaData(const MenuNode& node);
  bool checkCreatorMetaData(const MenuNode& node);
  bool checkFrameRateMetaData(const MenuNode& node);
  bool checkFrameTypeMetaData(const MenuNode& node);
  bool checkInputSourceMetaData(const MenuNode& node);
  bool checkPixelAspectRatioMetaData(const MenuNode& node);
  bool checkQuantizerMetaData(const MenuNode& node);
  bool checkRightsMetaData(const MenuNode& node);
  bool checkRuntimeMetaData(const MenuNode& node);
  bool checkTitleMetaData(const MenuNode& node);
  bool checkVideoResolutionMetaData(const MenuNode& node);

  // The lines of the two common forms: the prefix, the node's type name and objectID, and for length checks
  // " (string size wrong) " after them.
  bool fail(const MenuNode& node, std::u16string_view prefix, std::u16string_view suffix = {});
  bool requireLength(const MenuNode& node, std::u16string_view text, size_t length, std::u16string_view prefix);
  bool requirePositive(const MenuNode& node, int32_t value, std::u16string_view prefix);
  bool requireNotEmpty(const MenuNode& node, std::u16string_view text, std::u16string_view prefix);

  int32_t errorCount_ = 0;
  uint32_t maxErrorTextLength_ = 0xFFFFFFFFu;
  std::u16string errorText_;
  // The type name of the first node with each objectID, filled by the structure walk of the run.
  std::map<int32_t, std::u16string> objectTypes_;
  TitleTrackContext titleContext_;
  // Whether the tree has menus (known from the structure walk), which makes the root's starting menu required.
  bool menusSeen_ = false;
  ChildRules childRules_;
};
