// The media generator's project files: reading the user's project into a tree, and writing the validated copy.

#include "muxer/project_xml_file.h"

#include "muxer/file_handle.h"
#include "muxer/media_generator.h"
#include "muxer/source_location.h"
#include "project/menu_node.h"
#include "project/validate/menu_tree_validator.h"
#include "project/xml/menu_xml_reader.h"
#include "project/xml/menu_xml_writer.h"
#include "support/exceptions.h"
#include "support/file_routines.h"
#include "support/text_convert.h"
#include "support/utf8.h"
#include "support/wide_stream.h"
#include "support/xml/dom.h"
#include "support/xml/xml_dom_parser.h"

#include <algorithm>
#include <cstdio>

namespace {

// The validator keeps its error text below this many characters; every error is counted all the same.
constexpr uint32_t kErrorTextLimit = 5000;

}  // namespace

ProjectRead readProjectFile(const std::u16string& path, const GeneratorLogSink& log) {
  const std::string name = locationForMessage(path);
  const uint64_t size = fileSize(path);
  std::unique_ptr<uint8_t[]> bytes = size > 0 ? fileReadAt(path, 0, size) : nullptr;
  if (!bytes) return {nullptr, "Unable to read project file : " + name};

  // A byte-order mark or blank lines may stand before the XML; the search ends with the file.
  const uint8_t* begin = bytes.get();
  const uint8_t* end = begin + size;
  const uint8_t* first = std::find(begin, end, static_cast<uint8_t>('<'));
  if (first == end) return {nullptr, "No XML element in project file : " + name};

  std::unique_ptr<DOMDocument> document;
  try {
    document = XmlDomParser().parse(first, static_cast<size_t>(end - first));
  } catch (const DOMException& error) {
    logTo(log, locationForMessage(error.message));
    return {nullptr, "Unable to parse project file : " + name};
  } catch (...) {
    logTo(log, "domParser->parse through an unknown exception");
    return {nullptr, "Unable to parse project file : " + name};
  }

  std::unique_ptr<MenuNode> root = readProjectTree(*document);
  if (!root) return {nullptr, "No PemuMediaManager element in project file : " + name};
  return {std::move(root), {}};
}

std::unique_ptr<MenuNode> PemuMediaGenerator::parseProjectXml(const std::u16string& path) {
  return readProjectFile(path, logSink()).root;
}

void PemuMediaGenerator::validateAndWriteProjectXml(const std::u16string& path, MenuNode& root) {
  MenuTreeValidator validator;
  validator.setMaxErrorTextLength(kErrorTextLimit);
  const bool valid = validator.validate(root, true);

  std::u16string written = path;
  if (!valid) {
    if (logFileName_.empty()) setLogFile(path + u".log");
    written += u".bad.xml";
  }

  WideStringStream text;
  MenuXmlWriter().writePemuMediaManager(text, root);
  const std::optional<std::string> bytes = encodeUtf8String(text.str());
  if (!bytes) throw PemuException("The project cannot be written as UTF-8 : " + locationForMessage(written));
  // Written beside its name and renamed into place: a link or another run's file under the name is replaced
  // whole, never written through.
  if (!fileReplaceContents(written, bytes->data(), bytes->size())) {
    throw PemuException("Unable to write to file : " + locationForMessage(written));
  }

  if (!valid) {
    const std::string report = intToString(validator.getErrorCount()) +
                               " errors found: " + locationForMessage(written) + "\n" +
                               locationForMessage(validator.getErrorText());
    logMessage(report);
    if (validationReportOnConsole_) {
      std::fputs(report.c_str(), stderr);
      if (report.back() != '\n') std::fputc('\n', stderr);
    }
    throw PemuException("See: " + locationForMessage(logFileName_) + " for errors");
  }
}
