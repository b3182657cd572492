// The checks of the menu, media and title elements.

#include <string>

#include "project/menu_node.h"
#include "project/menu_nodes.h"
#include "project/validate/menu_tree_validator.h"
#include "support/file_routines.h"
#include "support/text_convert.h"

namespace {

// Values for the last argument of checkTargetType and checkPath: kOptional lets an ID of -1 or an
// empty path pass at once, kRequired has it looked up like any other value.
constexpr bool kRequired = true;
constexpr bool kOptional = false;

// Says that a title has no default track. It is four characters long, so it passes the length
// check in checkTitle, and checkChapter then skips the search for it.
constexpr std::u16string_view kNoTrack = u"none";

bool isOneOf(std::u16string_view value, std::initializer_list<std::u16string_view> list) {
  for (std::u16string_view item : list)
    if (item == value) return true;
  return false;
}

bool hasParentOfType(const MenuNode& node, std::u16string_view type) {
  return node.getParent() && node.getParent()->getTypeName() == type;
}

// Looks at direct children only and compares type names, not classes.
bool hasChildOfType(const MenuNode& node, std::u16string_view type) {
  for (int32_t i = 0; i < node.getChildCount(); ++i) {
    const MenuNode* child = node.getChild(static_cast<uint32_t>(i));
    if (child && child->getTypeName() == type) return true;
  }
  return false;
}

std::u16string objectIdText(const MenuNode& node) { return intToWString(node.getObjectID()); }

// The title's or chapter's lookup of names (a title without chapters is checked as its own chapter).
int32_t translationLookupOf(const MenuNode& node) {
  // A node that is not a Title must be a Chapter, since the static_cast does not check. checkTitle
  // passes a Title, and the dispatch row of checkChapter admits only a Chapter.
  if (const auto* title = dynamic_cast<const Title*>(&node)) return title->getTranslationLookupID();
  return static_cast<const Chapter&>(node).getTranslationLookupID();
}

}  // namespace

// Resolves the ID through objectTypes_, which checkStructure has filled for the whole tree
// beforehand, so a reference may point to a node further on. An ID without a node yields an empty
// type, which matches no expected name and shows as an empty actual type in the message. With
// {Title, Chapter} expected, the ID of a Chapter passes, while that of a MediaTrack fails with
// "expected target type: <Title or Chapter>".
bool MenuTreeValidator::checkTargetType(const MenuNode& node, int32_t objectID,
                                        std::initializer_list<std::u16string_view> expected, bool required) {
  if (!required && objectID == -1) return true;
  const auto found = objectTypes_.find(objectID);
  const std::u16string actual = found == objectTypes_.end() ? std::u16string() : found->second;
  if (isOneOf(actual, expected)) return true;
  std::u16string names;
  for (std::u16string_view name : expected) {
    if (!names.empty()) names += u" or ";
    names += name;
  }
  reportError(u"Wrong target type on element " + node.getTypeName() + u" objectId: " + objectIdText(node) +
              u" expected target type: <" + names + u"> actual target type: " + actual);
  return false;
}

// An empty optional path passes without touching the file system; any other path must name an
// existing file.
bool MenuTreeValidator::checkPath(const MenuNode& node, std::u16string_view path, bool required) {
  if (!required && path.empty()) return true;
  if (fileExists(path)) return true;
  reportError(u"Invalid path on element " + node.getTypeName() + u" objectId: " + objectIdText(node) + u" path: " +
              std::u16string(path));
  return false;
}

bool MenuTreeValidator::checkPemuMediaManager(const MenuNode& node) {
  const auto& root = static_cast<const PemuMediaManager&>(node);
  // The starting menu is mandatory only when checkStructure met a menu or menu group anywhere in
  // the tree. Without menus, -1 is accepted, but any other ID must still resolve to one.
  bool result = checkTargetType(node, root.getStartingMenuID(), {u"PemuMediaMenu", u"LanguageMenus"}, menusSeen_);
  if (root.getVersion() != u"1.0") result = fail(node, u"Invalid version on ");
  // validateChildren stands first on purpose: with the operands swapped, a failure on this node
  // would short-circuit the call and the errors below it would go unreported. The other element
  // checks end the same way.
  return validateChildren(node) && result;
}

bool MenuTreeValidator::checkLanguageMenus(const MenuNode& node) {
  const auto& group = static_cast<const LanguageMenus&>(node);
  const bool result = checkTargetType(node, group.getStartingMenuID(), {u"PemuMediaMenu", u"LanguageMenus"}, kRequired);
  return validateChildren(node) && result;
}

bool MenuTreeValidator::checkPemuMediaMenu(const MenuNode& node) {
  const auto& menu = static_cast<const PemuMediaMenu&>(node);
  bool result = checkTargetType(node, menu.getBackgroundVideoID(), {u"MediaTrack"}, kRequired);
  // Unlike &&, the &= evaluates its right side even after a failure, so one run reports each wrong
  // reference of the node.
  result &= checkTargetType(node, menu.getBackgroundAudioID(), {u"MediaTrack"}, kOptional);
  // Required only when the menu has a button as a direct child; a menu without buttons may leave
  // the ID at -1.
  result &= checkTargetType(node, menu.getStartingMenuItemID(), {u"ButtonMenu"}, hasChildOfType(node, u"ButtonMenu"));
  result &= checkTargetType(node, menu.getEnterAction(), {u"Action"}, kOptional);
  result &= checkTargetType(node, menu.getExitAction(), {u"Action"}, kRequired);
  return validateChildren(node) && result;
}

bool MenuTreeValidator::checkButtonMenu(const MenuNode& node) {
  const auto& button = static_cast<const ButtonMenu&>(node);
  bool result = checkTargetType(node, button.getOverlayID(), {u"MediaTrack"}, kRequired);
  result &= checkTargetType(node, button.getSelectAction(), {u"Action"}, kOptional);
  // A button may lack a neighbour in a direction (-1), but a given target must be a ButtonMenu.
  for (int32_t target :
       {button.getUpAction(), button.getDownAction(), button.getLeftAction(), button.getRightAction()}) {
    result &= checkTargetType(node, target, {u"ButtonMenu"}, kOptional);
  }
  return validateChildren(node) && result;
}

// Serves PlayFromCurrentOffsetAction as well; both dispatch rows test for PlayAction, which makes
// the cast valid.
bool MenuTreeValidator::checkPlayAction(const MenuNode& node) {
  const auto& action = static_cast<const PlayAction&>(node);
  bool result = checkTargetType(node, action.getTitleID(), {u"Title"}, kRequired);
  result &= checkTargetType(node, action.getMediaObjectID(), {u"Title", u"Chapter"}, kRequired);
  return validateChildren(node) && result;
}

bool MenuTreeValidator::checkMenuTransitionAction(const MenuNode& node) {
  const auto& action = static_cast<const MenuTransitionAction&>(node);
  const bool result = checkTargetType(node, action.getMenuID(), {u"PemuMediaMenu"}, kRequired);
  return validateChildren(node) && result;
}

bool MenuTreeValidator::checkButtonTransitionAction(const MenuNode& node) {
  const auto& action = static_cast<const ButtonTransitionAction&>(node);
  const bool result = checkTargetType(node, action.getButtonMenuID(), {u"ButtonMenu"}, kRequired);
  return validateChildren(node) && result;
}

// Shared by the audio and subtitle select actions, so it casts to their common base
// TrackSelectAction.
bool MenuTreeValidator::checkSelectAction(const MenuNode& node) {
  const auto& action = static_cast<const TrackSelectAction&>(node);
  const bool result = checkTargetType(node, action.getTitleID(), {u"Title"}, kRequired);
  return validateChildren(node) && result;
}

bool MenuTreeValidator::checkMediaSource(const MenuNode& node) {
  const auto& source = static_cast<const MediaSource&>(node);
  bool result = true;
  const std::u16string& type = source.getMediaType();
  // The two tests are chained so that an unknown type gives one error, not two. Below MenuTracks
  // only menuAvi is left: featureAvi is a known type, but fails there with the second message.
  if (!isOneOf(type, {u"menuAvi", u"featureAvi", u"featureVideo", u"featureAudio", u"featureSubtitle"})) {
    result = fail(node, u"Invalid media type on ");
  } else if (hasParentOfType(node, MenuTracks::kTypeName) && type != u"menuAvi") {
    result = fail(node, u"Invalid media type on ", u" (must be menuAvi)");
  }
  result &= checkPath(node, source.getLocation(), kOptional);
  return validateChildren(node) && result;
}

bool MenuTreeValidator::checkMediaTrack(const MenuNode& node) {
  const auto& track = static_cast<const MediaTrack&>(node);
  const std::u16string& type = track.getType();
  const bool video = type == u"video";
  bool result = true;
  if (!isOneOf(type, {u"video", u"audio", u"subtitle"})) result = fail(node, u"Invalid type on ");
  result &= checkTargetType(node, track.getMediaSourceID(), {u"MediaSource"}, kRequired);
  // Video tracks and tracks directly below MenuTracks may go without a translation lookup; an
  // audio or subtitle track of a title or chapter must have one. A lookup ID other than -1 is
  // checked in both cases.
  const bool lookupOptional = video || hasParentOfType(node, MenuTracks::kTypeName);
  result &= checkTargetType(node, track.getTranslationLookupID(), {u"TranslationLookup"}, !lookupOptional);
  if (video) {
    if (track.getStartTime() < 0.0) {
      reportError(u"Video track has invalid start time on objectId: " + objectIdText(node));
      result = false;
    }
    if (track.getEndTime() < 0.0) {
      reportError(u"Video track has invalid end time on objectId: " + objectIdText(node));
      result = false;
    }
  }
  // These rules need the enclosing title's context, so they do not apply to menu tracks outside a
  // title. Inside one, the flag and the map filled here are what checkChapter reads after its
  // children are done.
  if (titleContext_.active) {
    if (video) {
      if (titleContext_.videoTrackSeen) {
        reportError(u"Video track already exists, redefined on objectId: " + objectIdText(node));
        result = false;
      }
      titleContext_.videoTrackSeen = true;
    }
    result &= requireLength(node, track.getTrackID(), 4, u"Invalid track id on ");
    result &= requireLength(node, track.getSourceTrackID(), 4, u"Invalid source track id on ");
    // try_emplace inserts nothing when the ID is already present, which is how a duplicate shows.
    // With "00dc" used by a video track and then by an audio track, the second is reported and the
    // map keeps "video".
    if (!titleContext_.trackTypes.try_emplace(track.getTrackID(), type).second) {
      result = fail(node, u"Non-unique trackId on ");
    }
  }
  return validateChildren(node) && result;
}

bool MenuTreeValidator::checkTitle(const MenuNode& node) {
  const auto& title = static_cast<const Title&>(node);
  bool result = checkTargetType(node, title.getTranslationLookupID(), {u"TranslationLookup"}, kRequired);

  // A title nested in another one has tracks and defaults of its own; the outer title's context comes back when
  // it is done, so the outer title's remaining tracks and chapters are checked against the outer title.
  const TitleTrackContext outer = titleContext_;
  // Set before any child is validated, because checkMediaTrack and checkChapter read it. Clearing
  // the flag and the map keeps the tracks of an outer title from counting as duplicates here.
  titleContext_.active = true;
  titleContext_.videoTrackSeen = false;
  titleContext_.trackTypes.clear();
  titleContext_.titleAudioTrack = title.getDefaultAudioTrack();
  result &= requireLength(node, titleContext_.titleAudioTrack, 4, u"Invalid audio track id on ");
  titleContext_.titleSubtitleTrack = title.getDefaultSubtitleTrack();
  result &= requireLength(node, titleContext_.titleSubtitleTrack, 4, u"Invalid subtitle track id on ");

  // A title without chapters is its own chapter: its direct tracks must hold what it expects.
  if (hasChildOfType(node, Chapter::kTypeName)) {
    result &= validateChildren(node);
  } else {
    // checkChapter validates the children itself, so validateChildren is called only in the other
    // branch; calling both would report the errors of each child twice.
    result &= checkChapter(node);
  }
  // Must be reached on every normal way out, so a return added above would leave the outer title
  // with this title's defaults and tracks.
  titleContext_ = outer;
  return result;
}

bool MenuTreeValidator::checkChapter(const MenuNode& node) {
  bool result = checkTargetType(node, translationLookupOf(node), {u"TranslationLookup"}, kRequired);
  // Without an enclosing title there are no default tracks to compare with, so the check stops
  // here and the chapter's children are not validated.
  if (!titleContext_.active) return result;

  // Each chapter starts with an empty set of tracks, so two chapters of one title may both have a
  // video track "00dc", while two such tracks in one chapter are an error.
  titleContext_.videoTrackSeen = false;
  titleContext_.trackTypes.clear();
  result &= validateChildren(node);
  // The flag was reset above and is set by checkMediaTrack during validateChildren, so this test
  // has to come after that call.
  if (!titleContext_.videoTrackSeen) result = fail(node, u"Video track non present in any child of ");

  // The title's default tracks must be among the tracks just checked, each with its own type.
  const auto expect = [&](const std::u16string& trackID, std::u16string_view type) {
    if (trackID == kNoTrack) return true;
    const auto found = titleContext_.trackTypes.find(trackID);
    // A track of the wrong type is reported like a missing one: if the default audio track is
    // "01wb" and that ID belongs to a subtitle track, the search fails.
    if (found != titleContext_.trackTypes.end() && found->second == type) return true;
    reportError(u"Expected " + std::u16string(type) + u" track <" + trackID + u"> not found in any child of " +
                node.getTypeName() + u" objectId: " + objectIdText(node));
    return false;
  };
  result &= expect(titleContext_.titleAudioTrack, u"audio");
  result &= expect(titleContext_.titleSubtitleTrack, u"subtitle");
  return result;
}
