// A project tree is read, validated and written whole, and its metadata turned into a chunk; each must stay
// linear in the number of nodes.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "project/menu_node.h"
#include "project/metadata/metadata_wrapper.h"
#include "project/node_factory.h"
#include "project/validate/menu_tree_validator.h"
#include "project/xml/menu_xml_reader.h"
#include "project/xml/menu_xml_writer.h"
#include "support/text_convert.h"
#include "support/wide_stream.h"
#include "support/xml/dom.h"
#include "support/xml/xml_dom_parser.h"

namespace {

// A valid project of about `nodes` nodes: titles of chapters with three tracks each, and their lookups.
std::u16string projectText(int64_t nodes) {
  // The titles and their lookups grow side by side in two strings, because the lookup table
  // follows the Media element in the finished text.
  std::u16string text = u"<PemuMediaManager objectID=\"1\" version=\"1.0\" ><Media objectID=\"2\" >";
  std::u16string lookups = u"<TranslationTable objectID=\"3\" >";
  // IDs 1 to 3 are taken by the fixed elements, so counting from 10 cannot collide with them.
  int id = 10;
  // The next objectID, as a quoted attribute value.
  const auto next = [&] {
    // Each call uses up a number, so an ID that is needed twice must be kept in a variable.
    std::u16string quoted(1, u'"');
    quoted += toWide(std::to_string(id++));
    quoted.push_back(u'"');
    return quoted;
  };
  // A pass uses 44 IDs: four for the lookup, translation, source and title, and 40 for ten
  // chapters with three tracks each. The limit is checked only between titles, so 10000 gives 228
  // titles and ends at ID 10042.
  while (id < nodes) {
    const std::u16string lookup = next();
    lookups += u"<TranslationLookup objectID=" + lookup + u" ><Translation objectID=" + next() +
               u" languageCode=\"en\" value=\"Name\" /></TranslationLookup>";
    // Drawn before the title's own ID because the source element and all 30 tracks of the title
    // have to name the same one.
    const std::u16string source = next();
    text += u"<Title objectID=" + next() + u" translationLookupID=" + lookup +
            u" defaultAudioTrack=\"00wb\" defaultSubtitleTrack=\"none\" ><MediaSource objectID=" + source +
            u" mediaType=\"featureAvi\" location=\"\" />";
    for (int chapter = 0; chapter < 10; ++chapter) {
      text += u"<Chapter objectID=" + next() + u" translationLookupID=" + lookup + u" >";
      text += u"<MediaTrack objectID=" + next() + u" mediaSourceID=" + source + u" trackID=\"00dc\" type=\"video\" />";
      text += u"<MediaTrack objectID=" + next() + u" mediaSourceID=" + source + u" translationLookupID=" + lookup +
              u" trackID=\"00wb\" startTime=\"0.0\" endTime=\"1.5\" type=\"audio\" />";
      text += u"<MediaTrack objectID=" + next() + u" mediaSourceID=" + source + u" translationLookupID=" + lookup +
              u" trackID=\"00sb\" type=\"subtitle\" /></Chapter>";
    }
    text += u"</Title>";
  }
  return text + u"</Media>" + lookups + u"</TranslationTable></PemuMediaManager>";
}

// Builds the node tree from the document's first child, which must exist since it is dereferenced
// unchecked. The caller owns the result, which outlives the factory and reader used here.
std::unique_ptr<MenuNode> readTree(const DOMDocument& document) {
  MenuGeneratorFactory factory;
  MenuXmlReader reader;
  reader.registerFactory(&factory);
  return std::unique_ptr<MenuNode>(reader.readDocument(*document.getFirstChild(), nullptr));
}

void BM_ReadProject(benchmark::State& state) {
  // Parsing the text stays outside the timed loop. The loop covers building the tree and also
  // freeing it, as the temporary dies in each iteration.
  const auto document = XmlDomParser().parseText(projectText(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(readTree(*document));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
// The two sizes are a factor of five apart; if reading is linear, the items per second stay about
// the same.
BENCHMARK(BM_ReadProject)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_ValidateProject(benchmark::State& state) {
  // The parsed document is a temporary that is gone after this statement, so the tree has to stand
  // without it.
  const auto tree = readTree(*XmlDomParser().parseText(projectText(state.range(0))));
  MenuTreeValidator validator;
  validator.setMaxErrorTextLength(5000);
  for (auto _ : state) {
    // A rejected project turns the run into an error, so a change to projectText that breaks
    // validity shows up here and not as a misleading time.
    if (!validator.validate(*tree, true)) state.SkipWithError("the synthetic project is not valid");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ValidateProject)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_WriteProject(benchmark::State& state) {
  const auto tree = readTree(*XmlDomParser().parseText(projectText(state.range(0))));
  for (auto _ : state) {
    // A fresh stream for each iteration keeps the output from piling up across them.
    WideStringStream out;
    MenuXmlWriter().writePemuMediaManager(out, *tree);
    benchmark::DoNotOptimize(out.str().size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteProject)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// A full store: 1024 statements about tracks.
void BM_MetadataChunk(benchmark::State& state) {
  MenuGeneratorFactory factory;
  // The root has no parent and is held here. The 1024 nodes below are created with it as their
  // parent, and their returned pointers are dropped.
  const std::unique_ptr<MenuNode> metaData(factory.create(u"MetaData", nullptr));
  for (int i = 0; i < 1024; ++i) factory.create(u"RuntimeMetaData", metaData.get());
  for (auto _ : state) benchmark::DoNotOptimize(MetadataWrapper().buildMetadataChunk(*metaData));
}
BENCHMARK(BM_MetadataChunk)->Unit(benchmark::kMicrosecond);

}  // namespace
