// Writing the menu layer: language groups, menus, buttons with their rectangles, and actions.

#include "project/menu_nodes.h"
#include "project/node_class.h"
#include "project/xml/attribute_writing.h"
#include "project/xml/menu_xml_writer.h"

using namespace project_xml;

// The objectID and language code are written whatever they hold, while the two menu references are
// left out when negative.
void MenuXmlWriter::writeLanguageMenu(DOMDocument& document, DOMElement& parent, const MenuNode& node) const {
  const auto& group = nodeOfClass<LanguageMenus>(node);
  DOMElement& element = appendElement(document, parent, LanguageMenus::kTypeName);
  setAlways(element, u"objectID", group.getObjectID());
  setAlways(element, u"languageCode", group.getLanguageCode());
  setIfNotNegative(element, u"startingMenuID", group.getStartingMenuID());
  // The effective root menu: the starting menu stands in for an unset one.
  setIfNotNegative(element, u"rootMenuID", group.getRootMenuID());
  writeChildren(document, element, node, {{u"PemuMediaMenu", &MenuXmlWriter::writePemuMediaMenu}},
                "Unhandled LanguageMenus child : ", "writeLanguageMenu");
}

// Reached from the root's list and from a language group's list, with the same result in both
// places. The setters run in the order the attributes take in the text, so moving a line changes
// the output; the reader fetches them by name and does not depend on it.
void MenuXmlWriter::writePemuMediaMenu(DOMDocument& document, DOMElement& parent, const MenuNode& node) const {
  const auto& menu = nodeOfClass<PemuMediaMenu>(node);
  DOMElement& element = appendElement(document, parent, PemuMediaMenu::kTypeName);
  setAlways(element, u"objectID", menu.getObjectID());
  // For these five references 0 counts as a value and is written; a negative number means that the
  // attribute is absent.
  setIfNotNegative(element, u"backgroundVideoID", menu.getBackgroundVideoID());
  setIfNotNegative(element, u"backgroundAudioID", menu.getBackgroundAudioID());
  setIfNotNegative(element, u"startingMenuItemID", menu.getStartingMenuItemID());
  setIfNotNegative(element, u"enterAction", menu.getEnterAction());
  setIfNotNegative(element, u"exitAction", menu.getExitAction());
  setIfNotEmpty(element, u"menuType", menu.getMenuType());
  setIfNotEmpty(element, u"menuName", menu.getMenuName());
  writePemuMediaMenuChildren(document, element, node);
}

// Expects an element already made for the node and adds only children to it, setting no
// attributes. Calling it after writePemuMediaMenu would add the children a second time.
void MenuXmlWriter::writePemuMediaMenuChildren(DOMDocument& document, DOMElement& menuElement,
                                               const MenuNode& node) const {
  // Buttons and actions come out in child order, not grouped by kind, so a mixed sequence stays
  // mixed.
  writeChildren(document, menuElement, node,
                {{u"ButtonMenu", &MenuXmlWriter::writeButtonMenu}, {u"Action", &MenuXmlWriter::writeAction}},
                "Unhandled PemuMediaMenu child : ", "writePemuMediaMenuChildren");
}

// Here downAction is written before upAction, while the reader takes up first; only the order in
// the text is affected.
void MenuXmlWriter::writeButtonMenu(DOMDocument& document, DOMElement& parent, const MenuNode& node) const {
  const auto& button = nodeOfClass<ButtonMenu>(node);
  DOMElement& element = appendElement(document, parent, ButtonMenu::kTypeName);
  setIfNotNegative(element, u"objectID", button.getObjectID());
  setIfNotNegative(element, u"overlayID", button.getOverlayID());
  setIfNotNegative(element, u"downAction", button.getDownAction());
  setIfNotNegative(element, u"upAction", button.getUpAction());
  setIfNotNegative(element, u"leftAction", button.getLeftAction());
  setIfNotNegative(element, u"rightAction", button.getRightAction());
  setIfNotNegative(element, u"selectAction", button.getSelectAction());
  setIfNotEmpty(element, u"text", button.getText());
  writeButtonMenuChildren(document, element, node);
}

// Has the same contract as writePemuMediaMenuChildren: the button's element must exist, and its
// attributes are the caller's task. Rectangles are leaves, whereas actions lead one level further
// down.
void MenuXmlWriter::writeButtonMenuChildren(DOMDocument& document, DOMElement& buttonElement,
                                            const MenuNode& node) const {
  writeChildren(document, buttonElement, node,
                {{u"MenuRectangle", &MenuXmlWriter::writeMenuRectangle}, {u"Action", &MenuXmlWriter::writeAction}},
                "Unhandled ButtonMenu child : ", "writeButtonMenuChildren");
}

void MenuXmlWriter::writeMenuRectangle(DOMDocument& document, DOMElement& parent, const MenuNode& node) const {
  const auto& rectangle = nodeOfClass<MenuRectangle>(node);
  DOMElement& element = appendElement(document, parent, MenuRectangle::kTypeName);
  setIfNotNegative(element, u"objectID", rectangle.getObjectID());
  // Position and size are written unconditionally because 0 and negative numbers are ordinary
  // values here: a rectangle at left 0 and top -4 keeps both.
  setAlways(element, u"left", rectangle.getLeft());
  setAlways(element, u"top", rectangle.getTop());
  setAlways(element, u"width", rectangle.getWidth());
  setAlways(element, u"height", rectangle.getHeight());
}

// Menus and buttons share this writer. The objectID is read through MenuNode, with no class check,
// and is written even when negative, while a button omits a negative one.
void MenuXmlWriter::writeAction(DOMDocument& document, DOMElement& parent, const MenuNode& node) const {
  DOMElement& element = appendElement(document, parent, Action::kTypeName);
  setAlways(element, u"objectID", node.getObjectID());
  writeActionChildren(document, element, node);
}

// Action itself is not in the list, so an action directly inside another is refused. The writers
// listed make leaves, which fixes the depth of the menu layer: root, language group, menu, button,
// action and play action make six levels. A new kind needs an entry here and a matching one in the
// reader's readActions.
void MenuXmlWriter::writeActionChildren(DOMDocument& document, DOMElement& actionElement, const MenuNode& node) const {
  writeChildren(document, actionElement, node,
                {{u"PlayAction", &MenuXmlWriter::writePlayAction},
                 {u"PlayFromCurrentOffsetAction", &MenuXmlWriter::writePlayAction},
                 {u"MenuTransitionAction", &MenuXmlWriter::writeMenuTransitionAction},
                 {u"ButtonTransitionAction", &MenuXmlWriter::writeButtonTransitionAction},
                 {u"SubtitleSelectAction", &MenuXmlWriter::writeTrackSelectAction},
                 {u"AudioSelectAction", &MenuXmlWriter::writeTrackSelectAction}},
                "Unhandled PlayAction child : ", "writeActionChildren");
}

// Both play kinds, named by the node's type name, which writeActionChildren has matched.
void MenuXmlWriter::writePlayAction(DOMDocument& document, DOMElement& parent, const MenuNode& node) const {
  // PlayFromCurrentOffsetAction derives from PlayAction, so this one request covers both kinds.
  const auto& action = nodeOfClass<PlayAction>(node);
  // Taking the name from the node keeps the two kinds apart in the text; PlayAction::kTypeName
  // would turn both into the same element, and the reader chooses by tag.
  DOMElement& element = appendElement(document, parent, node.getTypeName());
  setAlways(element, u"objectID", action.getObjectID());
  setAlways(element, u"titleID", action.getTitleID());
  setAlways(element, u"mediaObjectID", action.getMediaObjectID());
}

// An action with a negative menuID still becomes an element, with only its objectID.
void MenuXmlWriter::writeMenuTransitionAction(DOMDocument& document, DOMElement& parent, const MenuNode& node) const {
  const auto& action = nodeOfClass<MenuTransitionAction>(node);
  DOMElement& element = appendElement(document, parent, MenuTransitionAction::kTypeName);
  setAlways(element, u"objectID", action.getObjectID());
  setIfNotNegative(element, u"menuID", action.getMenuID());
}

// Kept apart from the menu transition because the node class and the attribute name differ; a
// negative buttonMenuID is likewise left out.
void MenuXmlWriter::writeButtonTransitionAction(DOMDocument& document, DOMElement& parent, const MenuNode& node) const {
  const auto& action = nodeOfClass<ButtonTransitionAction>(node);
  DOMElement& element = appendElement(document, parent, ButtonTransitionAction::kTypeName);
  setAlways(element, u"objectID", action.getObjectID());
  setIfNotNegative(element, u"buttonMenuID", action.getButtonMenuID());
}

// Both select kinds, named by the node's type name, which writeActionChildren has matched.
void MenuXmlWriter::writeTrackSelectAction(DOMDocument& document, DOMElement& parent, const MenuNode& node) const {
  // The common class of both select kinds supplies the fields, so the difference between subtitle
  // and audio rests entirely on the element name.
  const auto& action = nodeOfClass<TrackSelectAction>(node);
  DOMElement& element = appendElement(document, parent, node.getTypeName());
  setAlways(element, u"objectID", action.getObjectID());
  // Written even when negative, while an empty trackID is omitted; an action may thus carry a
  // title without a track.
  setAlways(element, u"titleID", action.getTitleID());
  setIfNotEmpty(element, u"trackID", action.getTrackID());
}
