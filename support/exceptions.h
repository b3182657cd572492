#pragma once
// The program's exceptions: PemuException for the muxer's generation code, MenuException for the menu chunk
// codec. Both are thrown by value and caught by reference.

#include <string>
#include <string_view>

// Category and severity names. Each holds its own name as its text; constexpr so that no static initialisation
// order can bite.
inline constexpr std::string_view unknownSystemExceptionType = "unknownSystemExceptionType";
inline constexpr std::string_view okException = "okException";
inline constexpr std::string_view badUserInput = "badUserInput";
inline constexpr std::string_view errorStop = "errorStop";
inline constexpr std::string_view errorWarning = "errorWarning";

class PemuException {
 public:
  // The form every throw site uses: category "Unknown", severity errorStop, class name "PemuException".
  explicit PemuException(std::string message);
  // The three-text form; the class name stays empty.
  PemuException(std::string severity, std::string category, std::string message);

  std::string getMessage() const { return message_; }
  void setClassName(std::string name) { className_ = std::move(name); }

  const std::string& getCategory() const { return category_; }
  const std::string& getSeverity() const { return severity_; }
  const std::string& getClassName() const { return className_; }

 private:
  std::string message_;
  std::string category_;
  std::string severity_;
  std::string className_;
};

class MenuException {
 public:
  // Keeps its own copy of the text: the caller may change or free its text afterwards.
  explicit MenuException(std::u16string_view text) : message_(text) {}
  explicit MenuException(const char16_t* text) : message_(text ? text : u"") {}

  const std::u16string& getMessage() const { return message_; }

 private:
  std::u16string message_;
};
