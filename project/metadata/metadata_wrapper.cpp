/*
 * Turns the children of a metadata node into RDF statements held in memory, then serializes them
 * into a chunk that is returned or written to a file. buildMetadataChunk looks up a child's type
 * name in kBuilders, checks its class and runs the row's builder, which formats the node's values
 * as text and hands them to the store. Builders answer store codes, and the build method turns a
 * nonzero code into an exception. The store lives for one build, so nothing carries over from one
 * chunk to the next.
 */
#include "project/metadata/metadata_wrapper.h"

#include <memory>
#include <optional>
#include <string>

#include "project/metadata/metadata_namespaces.h"
#include "project/metadata/rdf_store.h"
#include "project/metadata_nodes.h"
#include "project/node_class.h"
#include "support/exceptions.h"
#include "support/file_routines.h"
#include "support/text_convert.h"
#include "support/utf8.h"

namespace {

constexpr std::string_view kWhere = " in MetadataWrapper::writeMetadataChunk";
constexpr std::u16string_view kDefaultLanguage = u"x-default";

using Subject = std::optional<std::u16string_view>;

std::u16string predicate(std::u16string_view nameSpace, std::u16string_view localName) {
  return std::u16string(nameSpace) + std::u16string(localName);
}

// Takes unsigned input, so a negative int32_t cast on the way in is written as its
// two's-complement value: -1 becomes 4294967295.
std::u16string number(uint32_t value) { return toWide(std::to_string(value)); }

// Replaces the value of a matching statement without subject, or adds the statement.
int32_t setStatement(RdfStore& store, Subject subject, std::u16string_view predicate, std::u16string_view language,
                     std::u16string_view value) {
  // Only kRdfNoMatch leads to an add; a new value that breaks a limit returns its own code and
  // adds nothing. With a subject the replace answers kRdfNoMatch at once, which makes this a plain
  // add. Replacing comes first, so it still works when the store is full.
  const int32_t code = replaceRdfStatement(&store, subject, predicate, language, value);
  return code == kRdfNoMatch ? addRdfStatement(&store, subject, predicate, language, value) : code;
}

std::u16string trackSubject(const TrackMetaData& node) { return u"#track/" + node.getTrackID(); }

// The subject of one encoding pass of a track; passes are numbered 0 to 255.
std::u16string passSubject(const TrackMetaData& node, int32_t pass) {
  // Only the low eight bits of the pass are kept, so 256 would share the subject of pass 0. Track
  // id 1 with pass 2 gives #track/1/2.
  return trackSubject(node) + u"/" + number(static_cast<uint32_t>(pass) & 0xFFu);
}

// Sizes are 16-bit quantities in the chunk.
uint32_t low16(int32_t value) { return static_cast<uint32_t>(value) & 0xFFFFu; }

// Each builder makes the statements of one node and answers the first failing store code.
using Builder = int32_t (*)(RdfStore& store, const MenuNode& node);

// A statement without subject: one per kind, or for titles and rights one per language.
int32_t setWithoutSubject(RdfStore& store, std::u16string_view nameSpace, std::u16string_view localName,
                          std::u16string_view language, std::u16string_view value) {
  // The predicate must not be the beginning of another predicate used without subject, because the
  // store matches by prefix: a local name encoderPerson would hit encoderPersonName and overwrite
  // its value.
  return setStatement(store, std::nullopt, predicate(nameSpace, localName), language, value);
}

template <class Node>
const std::u16string& textOf(const MenuNode& node) {
  // The cast is unchecked; it relies on buildMetadataChunk having called the row's holds before
  // the builder runs.
  return static_cast<const Node&>(node).getText();
}

int32_t setCertificationLevel(RdfStore& store, const MenuNode& node) {
  return setWithoutSubject(store, kMetadataNamespace, u"certificationLevel", kDefaultLanguage,
                           textOf<CertLevelMetaData>(node));
}

int32_t setCreatorToolName(RdfStore& store, const MenuNode& node) {
  return setWithoutSubject(store, kMetadataNamespace, u"creatorToolName", kDefaultLanguage,
                           textOf<CreatorToolMetaData>(node));
}

int32_t setEncoderPersonName(RdfStore& store, const MenuNode& node) {
  return setWithoutSubject(store, kMetadataNamespace, u"encoderPersonName", kDefaultLanguage,
                           textOf<EncoderNameMetaData>(node));
}

int32_t setEncoderPersonURI(RdfStore& store, const MenuNode& node) {
  return setWithoutSubject(store, kMetadataNamespace, u"encoderPersonURI", kDefaultLanguage,
                           textOf<EncoderURIMetaData>(node));
}

int32_t setFileIdentifier(RdfStore& store, const MenuNode& node) {
  return setWithoutSubject(store, kMetadataNamespace, u"fileIdentifier", kDefaultLanguage,
                           textOf<FileIDMetaData>(node));
}

int32_t setGenre(RdfStore& store, const MenuNode& node) {
  return setWithoutSubject(store, kMetadataNamespace, u"genre", kDefaultLanguage, textOf<GenreMetaData>(node));
}

int32_t setMetadataType(RdfStore& store, const MenuNode& node) {
  return setWithoutSubject(store, kMetadataNamespace, u"type", kDefaultLanguage, textOf<TypeMetaData>(node));
}

int32_t setDcPublisher(RdfStore& store, const MenuNode& node) {
  return setWithoutSubject(store, kDublinCoreNamespace, u"publisher", kDefaultLanguage,
                           textOf<PublisherMetaData>(node));
}

int32_t setDcRights(RdfStore& store, const MenuNode& node) {
  const auto& rights = static_cast<const RightsMetaData&>(node);
  return setWithoutSubject(store, kDublinCoreNamespace, u"rights", rights.getLanguage(), rights.getText());
}

int32_t setDcTitle(RdfStore& store, const MenuNode& node) {
  const auto& title = static_cast<const TitleMetaData&>(node);
  // The store compares language tags exactly, so titles tagged en and EN stay two statements,
  // while a second en title takes over the first one's place.
  return setWithoutSubject(store, kDublinCoreNamespace, u"title", title.getLanguage(), title.getText());
}

int32_t setCodecName(RdfStore& store, const CodecInfoMetaData& codec) {
  return setStatement(store, trackSubject(codec), predicate(kTrackNamespace, u"codecName"), kDefaultLanguage,
                      codec.getName());
}

int32_t setCodecVersion(RdfStore& store, const CodecInfoMetaData& codec) {
  return setStatement(store, trackSubject(codec), predicate(kTrackNamespace, u"codecVersion"), kDefaultLanguage,
                      codec.getCodecVersion());
}

int32_t setCodecSettings(RdfStore& store, const MenuNode& node) {
  const auto& settings = static_cast<const CodecSettingsMetaData&>(node);
  return setStatement(store, passSubject(settings, settings.getPass()), predicate(kTrackNamespace, u"codecSettings"),
                      kDefaultLanguage, settings.getSettings());
}

// One blank node per cast member, with its name, role and character.
int32_t addCastMember(RdfStore& store, const MenuNode& node) {
  const auto& creator = static_cast<const CreatorMetaData&>(node);
  std::u16string id;
  // The result can be ignored: the call fails only for a null store, and this one is a reference.
  // The counter starts at 0 in a new store, so the first cast member of a chunk is _:cast/0 and
  // the next _:cast/1.
  newBlankNodeId(&store, id);
  const std::u16string subject = u"_:cast/" + id;
  // The three statements share this subject, which is what ties the role and character to the
  // name. If one is refused, the earlier ones stay in the store, but buildMetadataChunk then
  // throws and the store goes with it.
  if (int32_t code =
          setStatement(store, subject, predicate(kCastNamespace, u"name"), kDefaultLanguage, creator.getName())) {
    return code;
  }
  if (int32_t code =
          addRdfStatement(&store, subject, predicate(kCastNamespace, u"role"), kDefaultLanguage, creator.getRole())) {
    return code;
  }
  return addRdfStatement(&store, subject, predicate(kCastNamespace, u"character"), kDefaultLanguage,
                         creator.getCharacter());
}

int32_t setFramePeriod(RdfStore& store, const MenuNode& node) {
  const auto& rate = static_cast<const FrameRateMetaData&>(node);
  // The x after the scale is part of the value: rate 30000 and scale 1001 give 30000x1001x.
  const std::u16string value =
      number(static_cast<uint32_t>(rate.getRate())) + u"x" + number(static_cast<uint32_t>(rate.getScale())) + u"x";
  return setStatement(store, trackSubject(rate), predicate(kTrackNamespace, u"framePeriod"), kDefaultLanguage, value);
}

// Frame counts are written whole: a count is a 32-bit quantity.
int32_t setFrameTypeDist(RdfStore& store, const MenuNode& node) {
  const auto& types = static_cast<const FrameTypeMetaData&>(node);
  // The order is I, B, P, S, with B ahead of P: 10 I, 40 B, 30 P and 0 S frames give 10,40,30,0.
  const std::u16string value = number(static_cast<uint32_t>(types.getNumOfIFrames())) + u"," +
                               number(static_cast<uint32_t>(types.getNumOfBFrames())) + u"," +
                               number(static_cast<uint32_t>(types.getNumOfPFrames())) + u"," +
                               number(static_cast<uint32_t>(types.getNumOfSFrames()));
  return setStatement(store, passSubject(types, types.getPass()), predicate(kTrackNamespace, u"frameTypeDist"),
                      kDefaultLanguage, value);
}

int32_t setSourceInput(RdfStore& store, const MenuNode& node) {
  const auto& input = static_cast<const InputSourceMetaData&>(node);
  return setStatement(store, trackSubject(input), predicate(kTrackNamespace, u"sourceInput"), kDefaultLanguage,
                      input.getText());
}

int32_t setPixelAspectRatio(RdfStore& store, const MenuNode& node) {
  const auto& ratio = static_cast<const PixelAspectRatioMetaData&>(node);
  // No x at the end, unlike the resolution and the frame period. A width of 65537 would be written
  // as 1.
  const std::u16string value = number(low16(ratio.getWidth())) + u"x" + number(low16(ratio.getHeight()));
  return setStatement(store, trackSubject(ratio), predicate(kTrackNamespace, u"pixelAspectRatio"), kDefaultLanguage,
                      value);
}

// Every value of the list, however many; a list too long for the chunk fails rather than being cut.
int32_t setQuantizerDist(RdfStore& store, const MenuNode& node) {
  const auto& quantizer = static_cast<const QuantizerMetaData&>(node);
  // An empty list leaves the value empty; the statement is still stored, but the serializer then
  // writes it without an object field.
  std::u16string value;
  // 341 two-digit values take 682 digits and 340 commas, 1022 bytes, and fit the 1024-byte text
  // limit; one more makes 1025 and the store answers kRdfTooLong.
  for (size_t i = 0; i < quantizer.getValues().size(); ++i) {
    if (i > 0) value += u",";
    value += number(quantizer.getValues()[i]);
  }
  return setStatement(store, passSubject(quantizer, quantizer.getPass()), predicate(kTrackNamespace, u"quantizerDist"),
                      kDefaultLanguage, value);
}

int32_t setRuntimeStatement(RdfStore& store, const MenuNode& node) {
  const auto& runtime = static_cast<const RuntimeMetaData&>(node);
  return setStatement(store, trackSubject(runtime), predicate(kTrackNamespace, u"runtime"), kDefaultLanguage,
                      number(static_cast<uint32_t>(runtime.getLength())));
}

int32_t setResolution(RdfStore& store, const MenuNode& node) {
  const auto& resolution = static_cast<const VideoResolutionMetaData&>(node);
  const std::u16string value =
      number(low16(resolution.getWidth())) + u"x" + number(low16(resolution.getHeight())) + u"x";
  return setStatement(store, trackSubject(resolution), predicate(kTrackNamespace, u"resolution"), kDefaultLanguage,
                      value);
}

// Ties a type name to a class check and a builder. The three must agree on the class, because the
// builders cast without checking.
struct BuilderRow {
  std::u16string_view typeName;
  bool (*holds)(const MenuNode& node);
  Builder build;
};

template <class Node>
constexpr BuilderRow row(Builder build) {
  return {Node::kTypeName, isOfClass<Node>, build};
}

// Scanned from the top, and the first matching name wins. The order of the rows has no bearing on
// the chunk, whose statements follow the order of the children.
const BuilderRow kBuilders[] = {
    row<CertLevelMetaData>(setCertificationLevel),
    row<CodecInfoMetaData>([](RdfStore& store, const MenuNode& node) {
      const auto& codec = static_cast<const CodecInfoMetaData&>(node);
      const int32_t code = setCodecName(store, codec);
      // The version is tried only once the name is stored; a failing name code is returned as it
      // is.
      return code ? code : setCodecVersion(store, codec);
    }),
    row<CodecSettingsMetaData>(setCodecSettings),
    row<CreatorMetaData>(addCastMember),
    row<CreatorToolMetaData>(setCreatorToolName),
    row<EncoderNameMetaData>(setEncoderPersonName),
    row<EncoderURIMetaData>(setEncoderPersonURI),
    row<FileIDMetaData>(setFileIdentifier),
    row<FrameRateMetaData>(setFramePeriod),
    row<FrameTypeMetaData>(setFrameTypeDist),
    row<GenreMetaData>(setGenre),
    row<InputSourceMetaData>(setSourceInput),
    row<PixelAspectRatioMetaData>(setPixelAspectRatio),
    row<PublisherMetaData>(setDcPublisher),
    row<QuantizerMetaData>(setQuantizerDist),
    row<RightsMetaData>(setDcRights),
    row<RuntimeMetaData>(setRuntimeStatement),
    row<TitleMetaData>(setDcTitle),
    row<TypeMetaData>(setMetadataType),
    row<VideoResolutionMetaData>(setResolution),
};

std::string reason(int32_t code) {
  switch (code) {
    case kRdfStoreFull:
      return "more than " + std::to_string(kRdfMaxStatements) + " statements";
    case kRdfTooLong:
      return "a text over its size limit";
    default:
      // Also the answer for kRdfBadSubject. The subjects made here begin with #track/ or _:cast/
      // and so are never empty, which leaves text without a UTF-8 form, such as a track id with a
      // lone surrogate.
      return "a text that cannot be encoded as UTF-8";
  }
}

}  // namespace

// Reads the direct children only. With no children the chunk still holds the version, the
// namespaces and a statement count of 0.
std::vector<uint8_t> MetadataWrapper::buildMetadataChunk(const MenuNode& metaData) const {
  std::unique_ptr<RdfStore> store;
  createRdfStore(store);
  for (int32_t i = 0; i < metaData.getChildCount(); ++i) {
    const MenuNode* child = metaData.getChild(static_cast<uint32_t>(i));
    if (!child) continue;
    const BuilderRow* builder = nullptr;
    for (const BuilderRow& candidate : kBuilders) {
      if (candidate.typeName == child->getTypeName()) {
        builder = &candidate;
        break;
      }
    }
    // A matching name alone is not enough: holds is asked too, before the builder's static_cast
    // relies on the class. An unknown name and a failed check end in the same exception.
    if (!builder || !builder->holds(*child)) {
      throw PemuException("Unhandled Metadata Type : " + toNarrow(child->getTypeName()) + std::string(kWhere));
    }
    if (int32_t code = builder->build(*store, *child)) {
      throw PemuException("Metadata of " + toNarrow(child->getTypeName()) +
                          " objectId: " + intToString(child->getObjectID()) + " cannot be stored: " + reason(code) +
                          std::string(kWhere));
    }
  }
  std::vector<uint8_t> chunk;
  // Runs the encoding and limit checks again that each statement passed when it was stored.
  if (int32_t code = serializeRdfStore(*store, chunk)) {
    throw PemuException("The metadata chunk cannot be written: " + reason(code) + std::string(kWhere));
  }
  return chunk;
}

void MetadataWrapper::writeMetadataChunk(const MenuNode& metaData, std::u16string_view path) const {
  // Built completely before the file is touched, so an exception over a node leaves an existing
  // file at the path as it was.
  const std::vector<uint8_t> chunk = buildMetadataChunk(metaData);
  // Written whole beside its name and renamed into place, so a file cut short never looks like a chunk and a
  // link under the name is replaced, not followed.
  if (!fileReplaceContents(path, chunk.data(), chunk.size())) {
    throw PemuException("Cannot write the metadata chunk file " + encodeUtf8String(path).value_or(toNarrow(path)) +
                        std::string(kWhere));
  }
}
