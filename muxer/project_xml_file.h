#pragma once
// Reading a project file into a node tree, for the media generator and the header menu's chunk.

#include "muxer/generator_log.h"
#include "project/menu_node.h"

#include <memory>
#include <string>

// A project file read into a tree, or why it yields none.
struct ProjectRead {
  std::unique_ptr<MenuNode> root;
  std::string failure;
};

// The project's tree, or a failure when the file cannot be read, is not XML (the parser's message goes to the
// log) or has no top-level PemuMediaManager element. A byte-order mark or anything else before the first "<" is
// skipped.
ProjectRead readProjectFile(const std::u16string& path, const GeneratorLogSink& log);
