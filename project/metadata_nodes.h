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

  const std::u16string& getVersion() const { return version; }
  void setVersion(std::u16string_view text) { version.assign(text); }

private:
  std::u16string version = u"1.0";
};

// The kinds whose whole statement is one text.
class TextMetaData : public MenuNode {
public:
  const std::u16string& getText() const { return text; }
  void setText(std::u16string_view value) { text.assign(value); }

protected:
  explicit TextMetaData(std::u16string_view name) : MenuNode(name) {}

private:
  std::u16string text;
};

// The kinds whose statement is one text in one language.
class LanguageTextMetaData : public MenuNode {
public:
  const std::u16string& getText() const { return text; }
  void setText(std::u16string_view value) { text.assign(value); }
  const std::u16string& getLanguage() const { return language; }
  void setLanguage(std::u16string_view value) { language.assign(value); }

protected:
  explicit LanguageTextMetaData(std::u16string_view name) : MenuNode(name) {}

private:
  std::u16string text;
  std::u16string language;
};

// The kinds that state something about one track, named by its track id ("00dc" for the video track).
class TrackMetaData : public MenuNode {
public:
  const std::u16string& getTrackID() const { return trackID; }
  void setTrackID(std::u16string_view text) { trackID.assign(text); }

protected:
  explicit TrackMetaData(std::u16string_view name) : MenuNode(name) {}

private:
  std::u16string trackID;
};

// The kinds that state a width and a height of one track.
class TrackSizeMetaData : public TrackMetaData {
public:
  int32_t getWidth() const { return width; }
  void setWidth(int32_t value) { width = value; }
  int32_t getHeight() const { return height; }
  void setHeight(int32_t value) { height = value; }

protected:
  explicit TrackSizeMetaData(std::u16string_view name) : TrackMetaData(name) {}

private:
  int32_t width = 0;
  int32_t height = 0;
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

  const std::u16string& getName() const { return name; }
  void setName(std::u16string_view text) { name.assign(text); }
  const std::u16string& getCodecVersion() const { return codecVersion; }
  void setCodecVersion(std::u16string_view text) { codecVersion.assign(text); }

private:
  std::u16string name;
  std::u16string codecVersion;
};

// The codec settings of one encoding pass of a track.
class CodecSettingsMetaData final : public TrackMetaData {
public:
  static constexpr std::u16string_view kTypeName = u"CodecSettingsMetaData";
  CodecSettingsMetaData() : TrackMetaData(kTypeName) {}

  const std::u16string& getSettings() const { return settings; }
  void setSettings(std::u16string_view text) { settings.assign(text); }
  int32_t getPass() const { return pass; }
  void setPass(int32_t value) { pass = value; }

private:
  std::u16string settings;
  int32_t pass = 0;
};

// One member of the cast: name, role and the character played.
class CreatorMetaData final : public MenuNode {
public:
  static constexpr std::u16string_view kTypeName = u"CreatorMetaData";
  CreatorMetaData() : MenuNode(kTypeName) {}

  const std::u16string& getName() const { return name; }
  void setName(std::u16string_view text) { name.assign(text); }
  const std::u16string& getRole() const { return role; }
  void setRole(std::u16string_view text) { role.assign(text); }
  const std::u16string& getCharacter() const { return character; }
  void setCharacter(std::u16string_view text) { character.assign(text); }

private:
  std::u16string name;
  std::u16string role;
  std::u16string character;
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

  int32_t getRate() const { return rate; }
  void setRate(int32_t value) { rate = value; }
  int32_t getScale() const { return scale; }
  void setScale(int32_t value) { scale = value; }

private:
  int32_t rate = 0;
  int32_t scale = 0;
};

// The counts of I, B, P and S frames of one encoding pass of a track.
class FrameTypeMetaData final : public TrackMetaData {
public:
  static constexpr std::u16string_view kTypeName = u"FrameTypeMetaData";
  FrameTypeMetaData() : TrackMetaData(kTypeName) {}

  int32_t getPass() const { return pass; }
  void setPass(int32_t value) { pass = value; }
  int32_t getNumOfIFrames() const { return numOfIFrames; }
  void setNumOfIFrames(int32_t count) { numOfIFrames = count; }
  int32_t getNumOfBFrames() const { return numOfBFrames; }
  void setNumOfBFrames(int32_t count) { numOfBFrames = count; }
  int32_t getNumOfPFrames() const { return numOfPFrames; }
  void setNumOfPFrames(int32_t count) { numOfPFrames = count; }
  int32_t getNumOfSFrames() const { return numOfSFrames; }
  void setNumOfSFrames(int32_t count) { numOfSFrames = count; }

private:
  int32_t pass = 0;
  int32_t numOfIFrames = 0;
  int32_t numOfBFrames = 0;
  int32_t numOfPFrames = 0;
  int32_t numOfSFrames = 0;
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

  const std::u16string& getText() const { return text; }
  void setText(std::u16string_view value) { text.assign(value); }

private:
  std::u16string text;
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
  int32_t getPass() const { return pass; }
  void setPass(int32_t value) { pass = value; }
  // Replaces the whole list by a copy of the `count` values.
  void setDistribution(const uint16_t* newValues, uint32_t count) { values.assign(newValues, newValues + count); }
  const std::vector<uint16_t>& getValues() const { return values; }
  int32_t getValueCount() const { return static_cast<int32_t>(values.size()); }

private:
  int32_t pass = 0;
  std::vector<uint16_t> values;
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

  int32_t getLength() const { return length; }
  void setLength(int32_t value) { length = value; }

private:
  int32_t length = 0;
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
