#pragma once
// A destination for wide (UTF-16) text. The XML writer writes into one; the caller decides where the text ends
// up and how it becomes bytes (project files are stored as UTF-8).

#include <string>
#include <string_view>

class WideOutputStream {
 public:
  virtual ~WideOutputStream() = default;
  virtual void write(std::u16string_view text) = 0;
  // Passes on what was written so far, for destinations that hold text back; a no-op otherwise.
  virtual void flush() {}
};

// Collects everything written into one wide text.
class WideStringStream final : public WideOutputStream {
 public:
  void write(std::u16string_view text) override { collected_.append(text); }
  const std::u16string& str() const { return collected_; }

 private:
  std::u16string collected_;
};
