#pragma once
// Text forms of project trees and metadata nodes, so that tests compare a whole tree with its expected shape.

#include "project/menu_node.h"

#include <string>

// One line per metadata node of a MetaData node: type name and values ("CertLevelMetaData HD").
std::string describeMetadata(const MenuNode& metaData);

// One line per node in pre-order, indented by depth, with the attributes the muxer sets; references by objectID are
// shown as what they refer to (a source's location, a lookup's "en" text).
std::string describeTree(const MenuNode& root);
