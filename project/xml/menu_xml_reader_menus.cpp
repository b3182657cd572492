// Reading the menu layer: language groups, menus, buttons with their rectangles, and actions.

#include "project/menu_nodes.h"
#include "project/node_class.h"
#include "project/xml/menu_xml_reader.h"
#include "support/xml/dom.h"

// The attributes are stored before any menu is read. The node is passed on rather than the group,
// because the children's readers work on MenuNode and ask for the class they need themselves.
void MenuXmlReader::readLanguageMenusElement(const DOMElement& element, MenuNode& node) {
  // The root reads a language group's attributes; readLanguageMenus reads its menus.
  auto& group = nodeOfClass<LanguageMenus>(node);
  group.setObjectID(getIntAttribute(element, u"objectID"));
  group.setLanguageCode(getStringAttribute(element, u"languageCode"));
  group.setStartingMenuID(getIntAttribute(element, u"startingMenuID"));
  // Stored as its own value, apart from startingMenuID. The writer asks for the effective root
  // menu instead, so a group with starting menu 3 and an unset root menu is written back with
  // rootMenuID 3.
  group.setRootMenuID(getIntAttribute(element, u"rootMenuID"));
  readLanguageMenus(element, node);
}

// Reads children only and sets no attribute of the group, so a caller that wants the attributes
// must store them itself, as readLanguageMenusElement does.
void MenuXmlReader::readLanguageMenus(const DOMElement& element, MenuNode& node) {
  readChildren(element, node, {{u"PemuMediaMenu", &MenuXmlReader::readPemuMediaMenu}},
               "Unhandled LanguageMenus child : ");
}

// The background, item and action references are kept as plain numbers. They are stored before the
// children are read, so the nodes they refer to may not exist yet and nothing is resolved here.
void MenuXmlReader::readPemuMediaMenu(const DOMElement& element, MenuNode& node) {
  auto& menu = nodeOfClass<PemuMediaMenu>(node);
  menu.setObjectID(getIntAttribute(element, u"objectID"));
  menu.setBackgroundVideoID(getIntAttribute(element, u"backgroundVideoID"));
  menu.setBackgroundAudioID(getIntAttribute(element, u"backgroundAudioID"));
  menu.setStartingMenuItemID(getIntAttribute(element, u"startingMenuItemID"));
  menu.setEnterAction(getIntAttribute(element, u"enterAction"));
  menu.setExitAction(getIntAttribute(element, u"exitAction"));
  menu.setMenuName(getStringAttribute(element, u"menuName"));
  menu.setMenuType(getStringAttribute(element, u"menuType"));
  // Children are chosen by tag, so buttons and actions may stand in any order. An Action directly
  // under a menu goes through the same reader as one inside a button.
  readChildren(element, node,
               {{u"ButtonMenu", &MenuXmlReader::readButtonMenu}, {u"Action", &MenuXmlReader::readActions}},
               "Unhandled PemuMediaMenu child : ");
}

// Each direction and the selection has its own number, stored without looking at the button's
// Action children, which are read afterwards. The writer leaves out the negative ones one by one,
// so a button may carry a downAction without an upAction.
void MenuXmlReader::readButtonMenu(const DOMElement& element, MenuNode& node) {
  auto& button = nodeOfClass<ButtonMenu>(node);
  button.setObjectID(getIntAttribute(element, u"objectID"));
  button.setOverlayID(getIntAttribute(element, u"overlayID"));
  button.setUpAction(getIntAttribute(element, u"upAction"));
  button.setDownAction(getIntAttribute(element, u"downAction"));
  button.setLeftAction(getIntAttribute(element, u"leftAction"));
  button.setRightAction(getIntAttribute(element, u"rightAction"));
  button.setSelectAction(getIntAttribute(element, u"selectAction"));
  button.setText(getStringAttribute(element, u"text"));
  readChildren(element, node,
               {{u"MenuRectangle", &MenuXmlReader::readMenuRectangle}, {u"Action", &MenuXmlReader::readActions}},
               "Unhandled ButtonMenu child : ");
}

// Whatever a rectangle holds is passed over.
void MenuXmlReader::readMenuRectangle(const DOMElement& element, MenuNode& node) {
  auto& rectangle = nodeOfClass<MenuRectangle>(node);
  rectangle.setObjectID(getIntAttribute(element, u"objectID"));
  // Negative values have a different standing here than in the IDs: the writer omits a negative
  // objectID but writes these four whatever their value.
  rectangle.setLeft(getIntAttribute(element, u"left"));
  rectangle.setTop(getIntAttribute(element, u"top"));
  rectangle.setWidth(getIntAttribute(element, u"width"));
  rectangle.setHeight(getIntAttribute(element, u"height"));
}

// Needs no particular node class, since the objectID is set through MenuNode itself. Menus and
// buttons both send their Action children here.
void MenuXmlReader::readActions(const DOMElement& element, MenuNode& node) {
  node.setObjectID(getIntAttribute(element, u"objectID"));
  // An action list reports a stray child with the menu's message.
  readChildren(element, node,
               {{u"PlayAction", &MenuXmlReader::readPlayAction},
                {u"PlayFromCurrentOffsetAction", &MenuXmlReader::readPlayFromCurrentOffsetAction},
                {u"MenuTransitionAction", &MenuXmlReader::readMenuTransitionAction},
                {u"ButtonTransitionAction", &MenuXmlReader::readButtonTransitionAction},
                {u"SubtitleSelectAction", &MenuXmlReader::readTrackSelectAction},
                {u"AudioSelectAction", &MenuXmlReader::readTrackSelectAction}},
               "Unhandled PemuMediaMenu child : ");
}

namespace {

// A free function, so it fetches attributes through the reader it is given.
// PlayFromCurrentOffsetAction binds to the PlayAction reference as a derived class, which means a
// field added here reaches both play kinds.
void readPlayFields(const MenuXmlReader& reader, const DOMElement& element, PlayAction& action) {
  action.setObjectID(reader.getIntAttribute(element, u"objectID"));
  action.setTitleID(reader.getIntAttribute(element, u"titleID"));
  action.setMediaObjectID(reader.getIntAttribute(element, u"mediaObjectID"));
}

}  // namespace

// The fields are stored before the children are checked, so an element refused for its children
// has already filled its node.
void MenuXmlReader::readPlayAction(const DOMElement& element, MenuNode& node) {
  readPlayFields(*this, element, nodeOfClass<PlayAction>(node));
  refuseChildNodes(element, "PlayAction does not allow child nodes.");
}

// Asks for the derived class, which is stricter than readPlayAction: a plain PlayAction node does
// not fit here, although the fields read are the same.
void MenuXmlReader::readPlayFromCurrentOffsetAction(const DOMElement& element, MenuNode& node) {
  readPlayFields(*this, element, nodeOfClass<PlayFromCurrentOffsetAction>(node));
  refuseChildNodes(element, "PlayFromCurrentOffsetAction does not allow child nodes.");
}

// The children of the transition and select actions are passed over.
void MenuXmlReader::readMenuTransitionAction(const DOMElement& element, MenuNode& node) {
  // The target menu stays a number, so it may belong to a menu that comes later in the document.
  auto& action = nodeOfClass<MenuTransitionAction>(node);
  action.setObjectID(getIntAttribute(element, u"objectID"));
  action.setMenuID(getIntAttribute(element, u"menuID"));
}

void MenuXmlReader::readButtonTransitionAction(const DOMElement& element, MenuNode& node) {
  auto& action = nodeOfClass<ButtonTransitionAction>(node);
  action.setObjectID(getIntAttribute(element, u"objectID"));
  action.setButtonMenuID(getIntAttribute(element, u"buttonMenuID"));
}

// Serves both SubtitleSelectAction and AudioSelectAction. The tag is not examined here; the kind
// lives on in the node's type name, from which the writer takes the element name. trackID is text,
// unlike the numeric titleID.
void MenuXmlReader::readTrackSelectAction(const DOMElement& element, MenuNode& node) {
  auto& action = nodeOfClass<TrackSelectAction>(node);
  action.setObjectID(getIntAttribute(element, u"objectID"));
  action.setTitleID(getIntAttribute(element, u"titleID"));
  action.setTrackID(getStringAttribute(element, u"trackID"));
}
