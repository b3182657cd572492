#pragma once
// The media generator reports through one logging routine of its own (to the log file when one is set, else to
// the error stream). The parts of the generator that live outside its class take that routine as a sink, so
// they can be used, and tested, on their own.

#include <functional>
#include <string>

using GeneratorLogSink = std::function<void(const std::string& text)>;

// Hands the text to the sink when there is one.
inline void logTo(const GeneratorLogSink& sink, const std::string& text) {
  if (sink) sink(text);
}
