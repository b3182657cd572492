#pragma once
// Loading a project file the way the muxer does: the whole file is read, whatever precedes the first "<" (a
// byte-order mark, blank lines) is skipped, the rest is parsed, and the first top-level PemuMediaManager element
// is read into a node tree.

#include <memory>
#include <string>

#include "project/menu_node.h"

// The tree's root; throws std::runtime_error with a one-line message when the file cannot be read, parsed or
// turned into a tree.
std::unique_ptr<MenuNode> loadProjectFile(const std::string& path);

// The project XML text of the tree, as UTF-8.
std::string projectXmlText(const MenuNode& root);
