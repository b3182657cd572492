#pragma once
// The metadata nodes of a project tree: one MetaData container under the root, holding one node per statement
// about the media (who made it, its title, rights, genre...) or about one of its tracks (codec, frame rate,
// resolution, running time...).
//
// As with the menu classes, the type name is the XML element name (kTypeName) and fields are named after their
// XML attributes. Unlike the menu classes, integer fields start at 0; texts start empty.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "project/menu_node.h"

class MetaData final : public MenuNode {
 public:
  static constexpr std::u16string_view kTypeName = u"MetaData";
  MetaData() : MenuNode(kTypeName) {}

  const std::u16string& getVersion() const { return version_; }
  void setVersion(std::u16string_view text) { version_.assign(text); }

 private:
  std::u16string version_ = u"1.0";
};

// The kinds whose whole statement is one text.
class TextMetaData : public MenuNode {
 public:
  const std::u16string& getText() const { return text_; }
  void setText(std::u16string_view value) { text_.assign(value); }

 protected:
  explicit TextMetaData(std::u16string_view name) : MenuNode(name) {}

 private:
  std::u16string text_;
};

// The kinds whose statement is one text in one language.
class LanguageTextMetaData : public MenuNode {
 public:
  const std::u16string& getText() const { return text_; }
  void setText(std::u16string_view value) { text_.assign(value); }
  const std::u16string& getLanguage() const { return language_; }
  void setLanguage(std::u16string_view value) { language_.assign(value); }

 protected:
  explicit LanguageTextMetaData(std::u16string_view name) : MenuNode(name) {}

 private:
  std::u16string text_;
  std::u16string language_;
};

// The kinds that state something about one track, named by its track id ("00dc" for the video track).
class TrackMetaData : public MenuNode {
 public:
  const std::u16string& getTrackID() const { return trackID_; }
  void setTrackID(std::u16string_view text) { trackID_.assign(text); }

 protected:
  explicit TrackMetaData(std::u16string_view name) : MenuNode(name) {}

 private:
  std::u16string trackID_;
};

// The kinds that state a width and a height of one track.
class TrackSizeMetaData : public TrackMetaData {
 public:
  int32_t getWidth() const { return width_; }
  void setWidth(int32_t value) { width_ = value; }
  int32_t getHeight() const { return height_; }
  void setHeight(int32_t value) { height_ = value; }

 protected:
  explicit TrackSizeMetaData(std::u16string_view name) : TrackMetaData(name) {}

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
};

// The certification level code of the media.
class CertLevelMetaData final : public TextMetaData {
 public:
  static constexpr std::u16string_view kTypeName = u"CertLevelMetaData";
  CertLevelMetaData() : TextMetaData(kTypeName) {}
};

class CodecInfoMetaData final : public TrackMetaData {
 public:
  static constexpr std::u16string_view kTypeName = u"CodecInfoMetaData";
  CodecInfoMetaData() : TrackMetaData(kTypeName) {}

  const std::u16string& getName() const { return name_; }
  void setName(std::u16string_view text) { name_.assign(text); }
  const std::u16string& getCodecVersion() const { return codecVersion_; }
  void setCodecVersion(std::u16string_view text) { codecVersion_.assign(text); }

 private:
  std::u16string name_;
  std::u16string codecVersion_;
};

// The codec settings of one encoding pass of a track.
class CodecSettingsMetaData final : public TrackMetaData {
 public:
  static constexpr std::u16string_view kTypeName = u"CodecSettingsMetaData";
  CodecSettingsMetaData() : TrackMetaData(kTypeName) {}

  const std::u16string& getSettings() const { return settings_; }
  void setSettings(std::u16string_view text) { settings_.assign(text); }
  int32_t getPass() const { return pass_; }
  void setPass(int32_t value) { pass_ = value; }

 private:
  std::u16string settings_;
  int32_t pass_ = 0;
};

// One member of the cast: name, role and the character played.
class CreatorMetaData final : public MenuNode {
 public:
  static constexpr std::u16string_view kTypeName = u"CreatorMetaData";
  CreatorMetaData() : MenuNode(kTypeName) {}

  const std::u16string& getName() const { return name_; }
  void setName(std::u16string_view text) { name_.assign(text); }
  const std::u16string& getRole() const { return role_; }
  void setRole(std::u16string_view text) { role_.assign(text); }
  const std::u16string& getCharacter() const { return character_; }
  void setCharacter(std::u16string_view text) { character_.assign(text); }

 private:
  std::u16string name_;
  std::u16string role_;
  std::u16string character_;
};

// The tool that made the media.
class CreatorToolMetaData final : public TextMetaData {
 public:
  static constexpr std::u16string_view kTypeName = u"CreatorToolMetaData";
  CreatorToolMetaData() : TextMetaData(kTypeName) {}
};

// The person who encoded the media.
class EncoderNameMetaData final : public TextMetaData {
 public:
  static constexpr std::u16string_view kTypeName = u"EncoderNameMetaData";
  EncoderNameMetaData() : TextMetaData(kTypeName) {}
};

// The URI of the person who encoded the media.
class EncoderURIMetaData final : public TextMetaData {
 public:
  static constexpr std::u16string_view kTypeName = u"EncoderURIMetaData";
  EncoderURIMetaData() : TextMetaData(kTypeName) {}
};

// The identifier of the media file.
class FileIDMetaData final : public TextMetaData {
 public:
  static constexpr std::u16string_view kTypeName = u"FileIDMetaData";
  FileIDMetaData() : TextMetaData(kTypeName) {}
};

// The frame rate of a track as rate over scale.
class FrameRateMetaData final : public TrackMetaData {
 public:
  static constexpr std::u16string_view kTypeName = u"FrameRateMetaData";
  FrameRateMetaData() : TrackMetaData(kTypeName) {}

  int32_t getRate() const { return rate_; }
  void setRate(int32_t value) { rate_ = value; }
  int32_t getScale() const { return scale_; }
  void setScale(int32_t value) { scale_ = value; }

 private:
  int32_t rate_ = 0;
  int32_t scale_ = 0;
};

// The counts of I, B, P and S frames of one encoding pass of a track.
class FrameTypeMetaData final : public TrackMetaData {
 public:
  static constexpr std::u16string_view kTypeName = u"FrameTypeMetaData";
  FrameTypeMetaData() : TrackMetaData(kTypeName) {}

  int32_t getPass() const { return pass_; }
  void setPass(int32_t value) { pass_ = value; }
  int32_t getNumOfIFrames() const { return numOfIFrames_; }
  void setNumOfIFrames(int32_t count) { numOfIFrames_ = count; }
  int32_t getNumOfBFrames() const { return numOfBFrames_; }
  void setNumOfBFrames(int32_t count) { numOfBFrames_ = count; }
  int32_t getNumOfPFrames() const { return numOfPFrames_; }
  void setNumOfPFrames(int32_t count) { numOfPFrames_ = count; }
  int32_t getNumOfSFrames() const { return numOfSFrames_; }
  void setNumOfSFrames(int32_t count) { numOfSFrames_ = count; }

 private:
  int32_t pass_ = 0;
  int32_t numOfIFrames_ = 0;
  int32_t numOfBFrames_ = 0;
  int32_t numOfPFrames_ = 0;
  int32_t numOfSFrames_ = 0;
};

class GenreMetaData final : public TextMetaData {
 public:
  static constexpr std::u16string_view kTypeName = u"GenreMetaData";
  GenreMetaData() : TextMetaData(kTypeName) {}
};

// The source a track was made from.
class InputSourceMetaData final : public TrackMetaData {
 public:
  static constexpr std::u16string_view kTypeName = u"InputSourceMetaData";
  InputSourceMetaData() : TrackMetaData(kTypeName) {}

  const std::u16string& getText() const { return text_; }
  void setText(std::u16string_view value) { text_.assign(value); }

 private:
  std::u16string text_;
};

class PixelAspectRatioMetaData final : public TrackSizeMetaData {
 public:
  static constexpr std::u16string_view kTypeName = u"PixelAspectRatioMetaData";
  PixelAspectRatioMetaData() : TrackSizeMetaData(kTypeName) {}
};

class PublisherMetaData final : public TextMetaData {
 public:
  static constexpr std::u16string_view kTypeName = u"PublisherMetaData";
  PublisherMetaData() : TextMetaData(kTypeName) {}
};

// The quantizer distribution of a track, set as a whole list.
class QuantizerMetaData final : public TrackMetaData {
 public:
  static constexpr std::u16string_view kTypeName = u"QuantizerMetaData";
  QuantizerMetaData() : TrackMetaData(kTypeName) {}

  // The encoding pass; no XML attribute carries it, only the metadata chunk does.
  int32_t getPass() const { return pass_; }
  void setPass(int32_t value) { pass_ = value; }
  // Replaces the whole list by a copy of the `count` values.
  void setDistribution(const uint16_t* newValues, uint32_t count) { values_.assign(newValues, newValues + count); }
  const std::vector<uint16_t>& getValues() const { return values_; }
  int32_t getValueCount() const { return static_cast<int32_t>(values_.size()); }

 private:
  int32_t pass_ = 0;
  std::vector<uint16_t> values_;
};

// A rights statement in one language.
class RightsMetaData final : public LanguageTextMetaData {
 public:
  static constexpr std::u16string_view kTypeName = u"RightsMetaData";
  RightsMetaData() : LanguageTextMetaData(kTypeName) {}
};

// The running time of a track.
class RuntimeMetaData final : public TrackMetaData {
 public:
  static constexpr std::u16string_view kTypeName = u"RuntimeMetaData";
  RuntimeMetaData() : TrackMetaData(kTypeName) {}

  int32_t getLength() const { return length_; }
  void setLength(int32_t value) { length_ = value; }

 private:
  int32_t length_ = 0;
};

// The title in one language.
class TitleMetaData final : public LanguageTextMetaData {
 public:
  static constexpr std::u16string_view kTypeName = u"TitleMetaData";
  TitleMetaData() : LanguageTextMetaData(kTypeName) {}
};

class TypeMetaData final : public TextMetaData {
 public:
  static constexpr std::u16string_view kTypeName = u"TypeMetaData";
  TypeMetaData() : TextMetaData(kTypeName) {}
};

// The frame size of a track.
class VideoResolutionMetaData final : public TrackSizeMetaData {
 public:
  static constexpr std::u16string_view kTypeName = u"VideoResolutionMetaData";
  VideoResolutionMetaData() : TrackSizeMetaData(kTypeName) {}
};
