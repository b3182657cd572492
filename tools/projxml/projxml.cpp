// projxml: a development tool over project XML files.
//
//   projxml roundtrip FILE       reads the project and writes it back to standard output as UTF-8
//   projxml validate FILE        checks the project as the muxer does: prints "<count> errors" and the error lines
//   projxml metachunk FILE OUT   writes the metadata chunk of the project's MetaData element to OUT
//
// Exit code 0 on success (for validate: a valid project); otherwise 1, with a failure's message on standard error.

#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include "platform/interrupt_cleanup.h"
#include "platform/replacement_file.h"
#include "project/metadata/metadata_wrapper.h"
#include "project/validate/menu_tree_validator.h"
#include "support/exceptions.h"
#include "support/utf8.h"
#include "tools/projxml/project_file.h"

namespace {

// The muxer keeps the error text of an invalid project below this many characters.
constexpr uint32_t kErrorTextLimit = 5000;

int usage() {
  std::fputs(
      "usage: projxml roundtrip FILE\n"
      "       projxml validate FILE\n"
      "       projxml metachunk FILE OUT\n",
      stderr);
  return 1;
}

bool writeOut(const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) return true;
  std::fputs("Cannot write to standard output\n", stderr);
  return false;
}

int roundtrip(const std::string& path) { return writeOut(projectXmlText(*loadProjectFile(path))) ? 0 : 1; }

int validate(const std::string& path) {
  const std::unique_ptr<MenuNode> root = loadProjectFile(path);
  MenuTreeValidator validator;
  validator.setMaxErrorTextLength(kErrorTextLimit);
  const bool valid = validator.validate(*root, true);
  const std::string report = std::to_string(validator.getErrorCount()) + " errors\n" +
                             encodeUtf8String(validator.getErrorText()).value_or("(error text not printable)\n");
  return writeOut(report) && valid ? 0 : 1;
}

int metachunk(const std::string& path, const std::string& out) {
  if (platform::isSameExistingFile(path, out)) throw std::runtime_error("The output " + out + " is the project file");
  platform::declareResult(out);
  const std::unique_ptr<MenuNode> root = loadProjectFile(path);
  const std::vector<MenuNode*> metaData = root->getChildrenByType(u"MetaData");
  if (metaData.empty()) throw std::runtime_error("No MetaData element in " + path);
  try {
    MetadataWrapper().writeMetadataChunk(*metaData.front(), decodeUtf8String(out).value_or(u""));
  } catch (const PemuException& error) {
    throw std::runtime_error(error.getMessage());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  platform::removeRegisteredPathsOnInterrupt("projxml");
  if (argc < 3) return usage();
  const std::string command = argv[1];
  try {
    if (argc == 3 && command == "roundtrip") return roundtrip(argv[2]);
    if (argc == 3 && command == "validate") return validate(argv[2]);
    if (argc == 4 && command == "metachunk") return metachunk(argv[2], argv[3]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return usage();
}
