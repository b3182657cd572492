/*
 * Validates a project tree in two passes and collects the errors as text and as a count. The first
 * pass, checkStructure, walks the whole tree, records the type of each object ID and compares
 * children with the allowed ones. The second picks a check by type name; the check resolves
 * references through the recorded IDs and goes down through validateChildren, which calls validate
 * again for each child. The passes share the validator's members, which only a top-level call
 * resets, so a run has to start with topLevel set.
 */
#include "project/validate/menu_tree_validator.h"

#include <limits>
#include <vector>

#include "project/menu_node.h"
#include "project/menu_nodes.h"
#include "project/metadata_nodes.h"
#include "project/node_class.h"
#include "support/text_convert.h"

namespace {

// The class test for kinds whose check is plain validateChildren: that never casts the node, so
// any class will do.
bool anyNode(const MenuNode&) { return true; }

std::u16string nodeText(const MenuNode& node) {
  return node.getTypeName() + u" objectId: " + intToWString(node.getObjectID());
}

}  // namespace

void MenuTreeValidator::reportError(std::u16string_view message) {
  // A message is stored whole or not at all, and the text stays shorter than the limit, newline
  // included. With a limit of 100 and 60 characters stored, a message of 38 fits (38 + 60 + 1 =
  // 99) and one of 39 does not. A later, shorter message may still be added. The cast makes the
  // sum 64 bits wide, so it cannot wrap where size_t is narrower.
  if (static_cast<uint64_t>(message.size()) + errorText_.size() + 1 < maxErrorTextLength_) {
    errorText_.append(message);
    errorText_.push_back(u'\n');
  }
  // Counts messages that were dropped too, so the count, not the text, tells whether there were
  // errors. It stops at the maximum instead of overflowing.
  if (errorCount_ < std::numeric_limits<int32_t>::max()) ++errorCount_;
}

bool MenuTreeValidator::validate(const MenuNode& node, bool topLevel) {
  bool result = true;
  if (topLevel) {
    // Clears what an earlier run left behind; old object IDs would otherwise show up as duplicates
    // in checkStructure.
    menusSeen_ = false;
    errorCount_ = 0;
    errorText_.clear();
    objectTypes_.clear();
    titleContext_ = TitleTrackContext();
    // Has to finish before any element check, since those look up target types in objectTypes_ and
    // read menusSeen_. It returns nothing; the count, zero until here, shows whether it found
    // errors.
    checkStructure(node);
    if (errorCount_ > 0) result = false;
    if (node.getParent()) {
      reportError(u"Root node has a parent:" + nodeText(node));
      result = false;
    }
  } else if (!node.getParent()) {
    reportError(u"Non-root node does not have parent:" + nodeText(node));
    result = false;
  }

  const Dispatch* dispatch = dispatchFor(node.getTypeName());
  // The element checks use static_cast, so the class is tested before one is called. A known name
  // on a node of another class is reported like an unknown name, and the element checks do not go
  // below such a node.
  if (!dispatch || !dispatch->holds(node)) {
    reportError(u"Unrecognized node name in validation:" + node.getTypeName());
    return false;
  }
  // Runs even when the parent test has failed, so the node's own errors are reported as well.
  const bool checked = (this->*dispatch->check)(node);
  return result && checked;
}

// Goes on after a failing child, so that one run reports the errors of all siblings. Null children
// are skipped, and a node without children passes. It also serves directly as the check of kinds
// without rules of their own.
bool MenuTreeValidator::validateChildren(const MenuNode& node) {
  bool result = true;
  for (int32_t i = 0; i < node.getChildCount(); ++i) {
    const MenuNode* child = node.getChild(static_cast<uint32_t>(i));
    if (child && !validate(*child, false)) result = false;
  }
  return result;
}

void MenuTreeValidator::checkStructure(const MenuNode& node) {
  const std::u16string& type = node.getTypeName();
  // The first node with an ID, parents before children, keeps the entry. If a Title and a later
  // Chapter share ID 5, the Chapter is reported and references to 5 resolve to Title.
  if (!objectTypes_.try_emplace(node.getObjectID(), type).second) {
    reportError(u"Non-unique objectId on " + type + u": " + intToWString(node.getObjectID()));
  }
  // Whether the root must name a starting menu depends on the whole tree, so it is settled here, before any
  // element check runs.
  if (type == LanguageMenus::kTypeName || type == PemuMediaMenu::kTypeName) menusSeen_ = true;

  const ChildRules& rules = getChildRules();
  const auto row = rules.find(type);
  for (int32_t i = 0; i < node.getChildCount(); ++i) {
    const MenuNode* child = node.getChild(static_cast<uint32_t>(i));
    if (!child) continue;
    // A type without a row, such as PlayAction, may have no children at all.
    if (row == rules.end() || !row->second.contains(child->getTypeName())) {
      reportError(u"Unexpected child node of " + type + u": " + child->getTypeName());
    }
    // Descends into unexpected children too, so that their object IDs are recorded and references
    // to them do not cause further errors.
    checkStructure(*child);
  }
}

// Built on the first call and kept in childRules_, which validate does not clear, since the rules
// are the same for any tree.
const MenuTreeValidator::ChildRules& MenuTreeValidator::getChildRules() {
  if (!childRules_.empty()) return childRules_;
  struct Row {
    std::u16string_view parent;
    std::vector<std::u16string_view> children;
  };
  const Row rows[] = {
      {u"PemuMediaManager", {u"PemuMediaMenu", u"LanguageMenus", u"Media", u"TranslationTable", u"MetaData"}},
      {u"LanguageMenus", {u"PemuMediaMenu"}},
      {u"PemuMediaMenu", {u"ButtonMenu", u"Action"}},
      {u"ButtonMenu", {u"MenuRectangle", u"Action"}},
      {u"Action",
       {u"AudioSelectAction", u"ButtonTransitionAction", u"MenuTransitionAction", u"PlayAction",
        u"PlayFromCurrentOffsetAction", u"SubtitleSelectAction"}},
      {u"Media", {u"MenuTracks", u"Title"}},
      {u"MenuTracks", {u"MediaSource", u"MediaTrack"}},
      {u"Title", {u"MediaSource", u"Chapter", u"Title", u"MediaTrack"}},
      {u"Chapter", {u"MediaTrack"}},
      {u"TranslationTable", {u"TranslationLookup"}},
      {u"TranslationLookup", {u"Translation"}},
      {u"MetaData",
       {u"CertLevelMetaData",        u"CodecInfoMetaData",   u"CodecSettingsMetaData", u"CreatorMetaData",
        u"CreatorToolMetaData",      u"EncoderNameMetaData", u"EncoderURIMetaData",    u"FileIDMetaData",
        u"FrameRateMetaData",        u"FrameTypeMetaData",   u"GenreMetaData",         u"InputSourceMetaData",
        u"PixelAspectRatioMetaData", u"PublisherMetaData",   u"QuantizerMetaData",     u"RightsMetaData",
        u"RuntimeMetaData",          u"TitleMetaData",       u"TypeMetaData",          u"VideoResolutionMetaData"}},
  };
  for (const Row& row : rows) {
    auto& allowed = childRules_[std::u16string(row.parent)];
    // Being listed is what allows a child: checkStructure tests with contains and never reads the
    // value, so setting false would not forbid anything.
    for (std::u16string_view child : row.children) allowed[std::u16string(child)] = true;
  }
  return childRules_;
}

// Finds the row by exact name, or returns null. The table is static, so the returned pointer stays
// valid after the call.
const MenuTreeValidator::Dispatch* MenuTreeValidator::dispatchFor(std::u16string_view typeName) {
  using V = MenuTreeValidator;
  // In each row the class test must guarantee the class that the check casts to. It may be a base
  // class, as with PlayAction for PlayFromCurrentOffsetAction. A new kind needs a row here and, to
  // be accepted below a parent, an entry in getChildRules.
  static const Dispatch kDispatch[] = {
      {PemuMediaManager::kTypeName, &V::checkPemuMediaManager, isOfClass<PemuMediaManager>},
      {LanguageMenus::kTypeName, &V::checkLanguageMenus, isOfClass<LanguageMenus>},
      {PemuMediaMenu::kTypeName, &V::checkPemuMediaMenu, isOfClass<PemuMediaMenu>},
      {ButtonMenu::kTypeName, &V::checkButtonMenu, isOfClass<ButtonMenu>},
      {PlayAction::kTypeName, &V::checkPlayAction, isOfClass<PlayAction>},
      {PlayFromCurrentOffsetAction::kTypeName, &V::checkPlayAction, isOfClass<PlayAction>},
      {MenuTransitionAction::kTypeName, &V::checkMenuTransitionAction, isOfClass<MenuTransitionAction>},
      {ButtonTransitionAction::kTypeName, &V::checkButtonTransitionAction, isOfClass<ButtonTransitionAction>},
      {AudioSelectAction::kTypeName, &V::checkSelectAction, isOfClass<TrackSelectAction>},
      {SubtitleSelectAction::kTypeName, &V::checkSelectAction, isOfClass<TrackSelectAction>},
      {MediaSource::kTypeName, &V::checkMediaSource, isOfClass<MediaSource>},
      {MediaTrack::kTypeName, &V::checkMediaTrack, isOfClass<MediaTrack>},
      {Title::kTypeName, &V::checkTitle, isOfClass<Title>},
      {Chapter::kTypeName, &V::checkChapter, isOfClass<Chapter>},
      {MetaData::kTypeName, &V::checkMetaData, isOfClass<MetaData>},
      {CreatorMetaData::kTypeName, &V::checkCreatorMetaData, isOfClass<CreatorMetaData>},
      {CodecInfoMetaData::kTypeName, &V::checkCodecInfoMetaData, isOfClass<CodecInfoMetaData>},
      {CodecSettingsMetaData::kTypeName, &V::checkCodecSettingsMetaData, isOfClass<CodecSettingsMetaData>},
      {FrameRateMetaData::kTypeName, &V::checkFrameRateMetaData, isOfClass<FrameRateMetaData>},
      {FrameTypeMetaData::kTypeName, &V::checkFrameTypeMetaData, isOfClass<FrameTypeMetaData>},
      {InputSourceMetaData::kTypeName, &V::checkInputSourceMetaData, isOfClass<InputSourceMetaData>},
      {PixelAspectRatioMetaData::kTypeName, &V::checkPixelAspectRatioMetaData, isOfClass<PixelAspectRatioMetaData>},
      {QuantizerMetaData::kTypeName, &V::checkQuantizerMetaData, isOfClass<QuantizerMetaData>},
      {RightsMetaData::kTypeName, &V::checkRightsMetaData, isOfClass<RightsMetaData>},
      {RuntimeMetaData::kTypeName, &V::checkRuntimeMetaData, isOfClass<RuntimeMetaData>},
      {TitleMetaData::kTypeName, &V::checkTitleMetaData, isOfClass<TitleMetaData>},
      {VideoResolutionMetaData::kTypeName, &V::checkVideoResolutionMetaData, isOfClass<VideoResolutionMetaData>},
      // Kinds without checks of their own: only their children are validated.
      {Media::kTypeName, &V::validateChildren, anyNode},
      {MenuTracks::kTypeName, &V::validateChildren, anyNode},
      {MenuRectangle::kTypeName, &V::validateChildren, anyNode},
      {Action::kTypeName, &V::validateChildren, anyNode},
      {TranslationTable::kTypeName, &V::validateChildren, anyNode},
      {TranslationLookup::kTypeName, &V::validateChildren, anyNode},
      {Translation::kTypeName, &V::validateChildren, anyNode},
      {CertLevelMetaData::kTypeName, &V::validateChildren, anyNode},
      {CreatorToolMetaData::kTypeName, &V::validateChildren, anyNode},
      {EncoderNameMetaData::kTypeName, &V::validateChildren, anyNode},
      {EncoderURIMetaData::kTypeName, &V::validateChildren, anyNode},
      {FileIDMetaData::kTypeName, &V::validateChildren, anyNode},
      {GenreMetaData::kTypeName, &V::validateChildren, anyNode},
      {PublisherMetaData::kTypeName, &V::validateChildren, anyNode},
      {TypeMetaData::kTypeName, &V::validateChildren, anyNode},
  };
  for (const Dispatch& row : kDispatch)
    if (row.typeName == typeName) return &row;
  return nullptr;
}

// Returns false so that a caller can report and fail in one expression, as the require functions
// below do after ||.
bool MenuTreeValidator::fail(const MenuNode& node, std::u16string_view prefix, std::u16string_view suffix) {
  reportError(std::u16string(prefix) + nodeText(node) + std::u16string(suffix));
  return false;
}

// The length must match exactly and counts UTF-16 code units: with length 4, "00dc" passes while
// "0dc" and an empty text fail.
bool MenuTreeValidator::requireLength(const MenuNode& node, std::u16string_view text, size_t length,
                                      std::u16string_view prefix) {
  return text.size() == length || fail(node, prefix, u" (string size wrong) ");
}

// Zero is rejected along with negative values, so a field still at its initial 0 is reported.
bool MenuTreeValidator::requirePositive(const MenuNode& node, int32_t value, std::u16string_view prefix) {
  return value > 0 || fail(node, prefix);
}

bool MenuTreeValidator::requireNotEmpty(const MenuNode& node, std::u16string_view text, std::u16string_view prefix) {
  return !text.empty() || fail(node, prefix);
}
