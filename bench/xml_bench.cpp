// Project files are parsed, walked and written whole; all three must stay linear in the size of the file.
#include <benchmark/benchmark.h>

#include <string>

#include "support/wide_stream.h"
#include "support/xml/dom.h"
#include "support/xml/xml_dom_parser.h"

namespace {

// A project-shaped document of about `bytes` bytes: titles with chapters and tracks, as the muxer writes them.
std::string projectText(size_t bytes) {
  // The size is tested only before a title is added, so the text ends up longer than asked by up
  // to one title and the closing tag.
  std::string text = "<PemuMediaManager objectID=\"1\" version=\"1.0\" >\n";
  for (int title = 0; text.size() < bytes; ++title) {
    // The entity gives the parser something to decode in each title. IDs repeat between titles and
    // chapters, as only the shape of the document matters here.
    text += "\t<Title objectID=\"" + std::to_string(title) + "\" name=\"Title &amp; more\" >\n";
    for (int chapter = 0; chapter < 20; ++chapter) {
      text += "\t\t<Chapter objectID=\"" + std::to_string(chapter) +
              "\" startFrame=\"1200\" endFrame=\"2400\" location=\"C:\\media\\film.avi\"  />\n";
    }
    text += "\t\t<!-- tracks -->\n\t\t<MediaTrack trackID=\"01wb\" startTime=\"0.000000\"  />\n\t</Title>\n";
  }
  return text + "</PemuMediaManager>\n";
}

// One parser serves all iterations, while each parsed result is dropped within its own iteration.
void BM_ParseXml(benchmark::State& state) {
  const std::string text = projectText(static_cast<size_t>(state.range(0)));
  XmlDomParser parser;
  for (auto _ : state) {
    benchmark::DoNotOptimize(parser.parse(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  }
  // Uses the real length of the text, which is a little over the requested size.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseXml)->Arg(100 << 10)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// One root with many empty children and no white space between them. If finding the next sibling
// meant a search from the first, ten times the children would take about a hundred times as long,
// which the two sizes would reveal.
void BM_WalkChildren(benchmark::State& state) {
  std::string text = "<r>";
  for (int i = 0; i < state.range(0); ++i) text += "<c/>";
  text += "</r>";
  const auto document = XmlDomParser().parse(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  for (auto _ : state) {
    // Counting and handing over the count keeps the compiler from removing the walk.
    size_t count = 0;
    for (const DOMNodeVirtual* c = document->getFirstChild()->getFirstChild(); c; c = c->getNextSibling()) ++count;
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WalkChildren)->Arg(10000)->Arg(100000);

// The document is parsed once, untimed; each iteration writes it from its first child into a new
// stream.
void BM_WriteXml(benchmark::State& state) {
  const std::string text = projectText(static_cast<size_t>(state.range(0)));
  XmlDomParser parser;
  const auto document = parser.parse(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  for (auto _ : state) {
    WideStringStream out;
    parser.write(out, 0, true, *document->getFirstChild());
    benchmark::DoNotOptimize(out.str().size());
  }
  // The rate is relative to the source text that was parsed, not to the characters written.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_WriteXml)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
