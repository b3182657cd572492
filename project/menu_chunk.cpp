/*
 * Converts a tree of menu nodes to nested binary records and back. A record is a FourCC, a 32-bit
 * size, the fields of its kind, then the records of the node's children. One table drives both
 * directions: writing picks a row by the node's type name, reading picks it by FourCC, and both
 * then recurse into the children. Nothing in a record names its fields, so the write and read
 * functions of a row must handle the same fields in the same order. Unknown kinds, broken sizes
 * and excessive nesting end in a MenuException, and a failed write cuts the buffer back to where
 * it began.
 */
#include "project/menu_chunk.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "project/menu_chunk_fields.h"
#include "project/menu_nodes.h"
#include "project/metadata_nodes.h"
#include "support/byte_buffer.h"
#include "support/exceptions.h"

using menu_chunk::Code4;
using menu_chunk::FieldReader;
using menu_chunk::FieldWriter;

namespace {

// The serialised block starts with room for a small menu tree.
constexpr uint32_t kInitialBlock = 3000;
// The FourCC and the size field, four bytes each. The stored size leaves these 8 bytes out: a
// record with 12 bytes of fields and children stores 12 and spans 20.
constexpr size_t kHeaderSize = 8;

// Raised in two cases: the type name has no row in kRecordKinds, or it has one but the object is
// not of the class that row expects.
[[noreturn]] void unhandledNode(const MenuNode& node) {
  throw MenuException(u"MenuChunkUtility::writeChunk Unhandled menuNode: " + node.getTypeName() + u"\n");
}

// The node as the class its type name promises; a node renamed to another kind cannot be written.
template <class Node>
const Node& as(const MenuNode& node) {
  // The pointer form of dynamic_cast gives null on a mismatch instead of throwing std::bad_cast,
  // so the caller gets a MenuException that names the type.
  const auto* typed = dynamic_cast<const Node*>(&node);
  if (!typed) unhandledNode(node);
  return *typed;
}

// Record kinds whose only field is the objectID.
template <class Node>
void writeObjectOnly(const MenuNode& node, FieldWriter& out) {
  out.i32(as<Node>(node).getObjectID());
}

// Bytes left after the objectID are not an error here: parseRecord takes them as child records.
template <class Node>
std::unique_ptr<MenuNode> readObjectOnly(FieldReader& in) {
  auto node = std::make_unique<Node>();
  node->setObjectID(in.i32());
  return node;
}

void writeManager(const MenuNode& node, FieldWriter& out) {
  const auto& n = as<PemuMediaManager>(node);
  out.u64(0);  // the menu link is never written
  out.i32(n.getObjectID());
  out.i32(n.getStartingMenuID());
  out.text(n.getDefaultMenuLanguage());
}

std::unique_ptr<MenuNode> readManager(FieldReader& in) {
  auto n = std::make_unique<PemuMediaManager>();
  // A nonzero link is kept on the node, but writeManager puts zero in its place, so serializesTo
  // gives false for input that carries one.
  n->setMenuLink(in.u64());
  n->setObjectID(in.i32());
  n->setStartingMenuID(in.i32());
  n->setDefaultMenuLanguage(in.text());
  return n;
}

void writeLanguageMenus(const MenuNode& node, FieldWriter& out) {
  const auto& n = as<LanguageMenus>(node);
  out.i32(n.getObjectID());
  out.text(n.getLanguageCode());
  out.i32(n.getStartingMenuID());
  out.i32(n.getRootMenuID());  // the effective root menu
}

std::unique_ptr<MenuNode> readLanguageMenus(FieldReader& in) {
  auto n = std::make_unique<LanguageMenus>();
  n->setObjectID(in.i32());
  n->setLanguageCode(in.text());
  n->setStartingMenuID(in.i32());
  n->setRootMenuID(in.i32());
  return n;
}

void writeMenu(const MenuNode& node, FieldWriter& out) {
  const auto& n = as<PemuMediaMenu>(node);
  out.i32(n.getObjectID());
  out.i32(n.getBackgroundVideoID());
  out.i32(n.getBackgroundAudioID());
  out.i32(n.getStartingMenuItemID());
  out.i32(n.getEnterAction());
  out.i32(n.getExitAction());
  out.text(n.getMenuType());
  out.text(n.getMenuName());
}

std::unique_ptr<MenuNode> readMenu(FieldReader& in) {
  auto n = std::make_unique<PemuMediaMenu>();
  n->setObjectID(in.i32());
  n->setBackgroundVideoID(in.i32());
  n->setBackgroundAudioID(in.i32());
  n->setStartingMenuItemID(in.i32());
  n->setEnterAction(in.i32());
  n->setExitAction(in.i32());
  n->setMenuType(in.text());
  n->setMenuName(in.text());
  return n;
}

void writeButton(const MenuNode& node, FieldWriter& out) {
  const auto& n = as<ButtonMenu>(node);
  out.i32(n.getObjectID());
  out.i32(n.getOverlayID());
  out.i32(n.getUpAction());
  out.i32(n.getDownAction());
  out.i32(n.getLeftAction());
  out.i32(n.getRightAction());
  out.i32(n.getSelectAction());
  out.text(n.getText());
}

std::unique_ptr<MenuNode> readButton(FieldReader& in) {
  auto n = std::make_unique<ButtonMenu>();
  n->setObjectID(in.i32());
  n->setOverlayID(in.i32());
  n->setUpAction(in.i32());
  n->setDownAction(in.i32());
  n->setLeftAction(in.i32());
  n->setRightAction(in.i32());
  n->setSelectAction(in.i32());
  n->setText(in.text());
  return n;
}

void writeRectangle(const MenuNode& node, FieldWriter& out) {
  const auto& n = as<MenuRectangle>(node);
  out.i32(n.getObjectID());
  out.i32(n.getLeft());
  out.i32(n.getTop());
  out.i32(n.getWidth());
  out.i32(n.getHeight());
}

std::unique_ptr<MenuNode> readRectangle(FieldReader& in) {
  auto n = std::make_unique<MenuRectangle>();
  n->setObjectID(in.i32());
  n->setLeft(in.i32());
  n->setTop(in.i32());
  n->setWidth(in.i32());
  n->setHeight(in.i32());
  return n;
}

// Shared by two kinds with the same layout. Only the FourCC, PLAY or PLY0, tells the reader which
// class to create.
template <class Node>
void writePlay(const MenuNode& node, FieldWriter& out) {
  const auto& n = as<Node>(node);
  out.i32(n.getObjectID());
  out.i32(n.getTitleID());
  out.i32(n.getMediaObjectID());
}

template <class Node>
std::unique_ptr<MenuNode> readPlay(FieldReader& in) {
  auto n = std::make_unique<Node>();
  n->setObjectID(in.i32());
  n->setTitleID(in.i32());
  n->setMediaObjectID(in.i32());
  return n;
}

void writeMenuTransition(const MenuNode& node, FieldWriter& out) {
  const auto& n = as<MenuTransitionAction>(node);
  out.i32(n.getObjectID());
  out.i32(n.getMenuID());
}

std::unique_ptr<MenuNode> readMenuTransition(FieldReader& in) {
  auto n = std::make_unique<MenuTransitionAction>();
  n->setObjectID(in.i32());
  n->setMenuID(in.i32());
  return n;
}

void writeButtonTransition(const MenuNode& node, FieldWriter& out) {
  const auto& n = as<ButtonTransitionAction>(node);
  out.i32(n.getObjectID());
  out.i32(n.getButtonMenuID());
}

std::unique_ptr<MenuNode> readButtonTransition(FieldReader& in) {
  auto n = std::make_unique<ButtonTransitionAction>();
  n->setObjectID(in.i32());
  n->setButtonMenuID(in.i32());
  return n;
}

void writeSource(const MenuNode& node, FieldWriter& out) {
  const auto& n = as<MediaSource>(node);
  out.i32(n.getObjectID());
  // A size of 0x100000010, for example, is stored as 0x10. The offset beside it keeps its full 64
  // bits.
  out.u32(static_cast<uint32_t>(n.getSize()));  // the low 32 bits only
  out.u64(n.getOffset());
}

std::unique_ptr<MenuNode> readSource(FieldReader& in) {
  auto n = std::make_unique<MediaSource>();
  n->setObjectID(in.i32());
  n->setSize(in.u32());
  n->setOffset(in.u64());
  return n;
}

// The layout depends on the track's code: the two range values are either frame numbers or times,
// and no separate flag records which.
void writeTrack(const MenuNode& node, FieldWriter& out) {
  const auto& n = as<MediaTrack>(node);
  out.i32(n.getObjectID());
  out.i32(n.getMediaSourceID());
  const Code4 code = menu_chunk::code4FromText(n.getTrackID());
  // The code must come before the range, because readTrack needs it to decide how to read the next
  // two values.
  out.code4(code);
  if (menu_chunk::carriesFrames(code)) {
    out.i32(n.getStartFrame());
    out.i32(n.getEndFrame());
  } else {
    out.milliseconds(n.getStartTime());
    out.milliseconds(n.getEndTime());
  }
  out.text(n.getLanguageCode());
  out.i32(n.getTranslationLookupID());
  out.text(n.getType());
}

std::unique_ptr<MenuNode> readTrack(FieldReader& in) {
  auto n = std::make_unique<MediaTrack>();
  n->setObjectID(in.i32());
  n->setMediaSourceID(in.i32());
  n->setTrackID(menu_chunk::textFromCode4(in.code4()));
  // The test starts from the text the node now holds and converts it as writeTrack does, so the
  // same track ID selects the same branch in both directions. Choosing differently would misread
  // the range.
  if (menu_chunk::carriesFrames(menu_chunk::code4FromText(n->getTrackID()))) {
    n->setStartFrame(in.i32());
    n->setEndFrame(in.i32());
  } else {
    n->setStartTime(in.milliseconds());
    n->setEndTime(in.milliseconds());
  }
  n->setLanguageCode(in.text());
  n->setTranslationLookupID(in.i32());
  n->setType(in.text());
  return n;
}

template <class Node>
void writeTrackSelect(const MenuNode& node, FieldWriter& out) {
  const auto& n = as<Node>(node);
  out.i32(n.getObjectID());
  out.i32(n.getTitleID());
  // The track ID goes out as a four-byte code, as it does in a track record, and not as a text
  // field.
  out.code4(menu_chunk::code4FromText(n.getTrackID()));
}

template <class Node>
std::unique_ptr<MenuNode> readTrackSelect(FieldReader& in) {
  auto n = std::make_unique<Node>();
  n->setObjectID(in.i32());
  n->setTitleID(in.i32());
  n->setTrackID(menu_chunk::textFromCode4(in.code4()));
  return n;
}

void writeTitle(const MenuNode& node, FieldWriter& out) {
  const auto& n = as<Title>(node);
  out.i32(n.getObjectID());
  out.i32(n.getTranslationLookupID());
  out.text(n.getDefaultAudioTrack());
  out.text(n.getDefaultSubtitleTrack());
}

std::unique_ptr<MenuNode> readTitle(FieldReader& in) {
  auto n = std::make_unique<Title>();
  n->setObjectID(in.i32());
  n->setTranslationLookupID(in.i32());
  n->setDefaultAudioTrack(in.text());
  n->setDefaultSubtitleTrack(in.text());
  return n;
}

void writeChapter(const MenuNode& node, FieldWriter& out) {
  const auto& n = as<Chapter>(node);
  out.i32(n.getObjectID());
  out.i32(n.getTranslationLookupID());
}

std::unique_ptr<MenuNode> readChapter(FieldReader& in) {
  auto n = std::make_unique<Chapter>();
  n->setObjectID(in.i32());
  n->setTranslationLookupID(in.i32());
  return n;
}

void writeTranslation(const MenuNode& node, FieldWriter& out) {
  const auto& n = as<Translation>(node);
  out.i32(n.getObjectID());
  out.text(n.getLanguageCode());
  out.text(n.getValue());
}

std::unique_ptr<MenuNode> readTranslation(FieldReader& in) {
  auto n = std::make_unique<Translation>();
  n->setObjectID(in.i32());
  n->setLanguageCode(in.text());
  n->setValue(in.text());
  return n;
}

// One row of the format table. The functions handle the fields only: writeChunk adds the header
// and the children around them, and parseRecord takes them apart again.
struct RecordKind {
  std::array<char, 4> fourcc;
  std::u16string_view typeName;
  void (*write)(const MenuNode&, FieldWriter&);
  // Returns a new node owned by the caller and leaves the reader just after the last field, where
  // parseRecord expects the first child.
  std::unique_ptr<MenuNode> (*read)(FieldReader&);
};

// Both lookups take the first match, so FourCCs and type names must each be unique. The count must
// equal the number of rows: with a larger one the spare rows would hold a zero FourCC and null
// function pointers, and a record starting with four zero bytes would match them.
constexpr std::array<RecordKind, 21> kRecordKinds = {{
    {{'M', 'E', 'N', 'U'}, PemuMediaManager::kTypeName, writeManager, readManager},
    {{'L', 'G', 'M', 'N'}, LanguageMenus::kTypeName, writeLanguageMenus, readLanguageMenus},
    {{'W', 'M', 'E', 'N'}, PemuMediaMenu::kTypeName, writeMenu, readMenu},
    {{'B', 'M', 'E', 'N'}, ButtonMenu::kTypeName, writeButton, readButton},
    {{'M', 'R', 'E', 'C'}, MenuRectangle::kTypeName, writeRectangle, readRectangle},
    {{'P', 'L', 'A', 'Y'}, PlayAction::kTypeName, writePlay<PlayAction>, readPlay<PlayAction>},
    {{'P', 'L', 'Y', '0'},
     PlayFromCurrentOffsetAction::kTypeName,
     writePlay<PlayFromCurrentOffsetAction>,
     readPlay<PlayFromCurrentOffsetAction>},
    {{'M', 'N', 'T', 'X'}, MenuTransitionAction::kTypeName, writeMenuTransition, readMenuTransition},
    {{'B', 'N', 'T', 'X'}, ButtonTransitionAction::kTypeName, writeButtonTransition, readButtonTransition},
    {{'M', 'D', 'I', 'A'}, Media::kTypeName, writeObjectOnly<Media>, readObjectOnly<Media>},
    {{'M', 'E', 'D', 'S'}, MediaSource::kTypeName, writeSource, readSource},
    {{'M', 'E', 'D', 'T'}, MediaTrack::kTypeName, writeTrack, readTrack},
    {{'A', 'C', 'T', 'N'}, Action::kTypeName, writeObjectOnly<Action>, readObjectOnly<Action>},
    {{'S', 'T', 'A', 'C'},
     SubtitleSelectAction::kTypeName,
     writeTrackSelect<SubtitleSelectAction>,
     readTrackSelect<SubtitleSelectAction>},
    {{'A', 'S', 'A', 'C'},
     AudioSelectAction::kTypeName,
     writeTrackSelect<AudioSelectAction>,
     readTrackSelect<AudioSelectAction>},
    {{'M', 'N', 'T', 'K'}, MenuTracks::kTypeName, writeObjectOnly<MenuTracks>, readObjectOnly<MenuTracks>},
    {{'T', 'I', 'T', 'L'}, Title::kTypeName, writeTitle, readTitle},
    {{'C', 'H', 'A', 'P'}, Chapter::kTypeName, writeChapter, readChapter},
    {{'T', 'R', 'T', 'B'},
     TranslationTable::kTypeName,
     writeObjectOnly<TranslationTable>,
     readObjectOnly<TranslationTable>},
    {{'T', 'R', 'L', 'K'},
     TranslationLookup::kTypeName,
     writeObjectOnly<TranslationLookup>,
     readObjectOnly<TranslationLookup>},
    {{'T', 'R', 'A', 'N'}, Translation::kTypeName, writeTranslation, readTranslation},
}};

// The metadata kinds that may stand in a menu tree; they travel in the metadata chunk instead.
constexpr std::array<std::u16string_view, 10> kLeftOutKinds = {
    MetaData::kTypeName,           TitleMetaData::kTypeName,
    RightsMetaData::kTypeName,     GenreMetaData::kTypeName,
    TypeMetaData::kTypeName,       EncoderNameMetaData::kTypeName,
    EncoderURIMetaData::kTypeName, PublisherMetaData::kTypeName,
    CertLevelMetaData::kTypeName,  CreatorToolMetaData::kTypeName,
};

// Null means that no record kind has this name. The caller then tells the metadata kinds, which
// are skipped, from names that are an error.
const RecordKind* kindForTypeName(std::u16string_view typeName) {
  for (const RecordKind& kind : kRecordKinds)
    if (kind.typeName == typeName) return &kind;
  return nullptr;
}

// Compares all four bytes, zero bytes included, so the caller must have checked that at least four
// can be read.
const RecordKind* kindForFourcc(const uint8_t* bytes) {
  for (const RecordKind& kind : kRecordKinds)
    if (std::memcmp(kind.fourcc.data(), bytes, 4) == 0) return &kind;
  return nullptr;
}

// The FourCC as messages show it: its bytes up to the first zero byte.
std::u16string fourccText(const uint8_t* bytes) {
  std::u16string text;
  // Each byte is widened on its own without decoding, so bytes above 0x7F show as the character of
  // the same number. The bytes 'A', 'B', 0, 'C' give "AB".
  for (int i = 0; i < 4 && bytes[i] != 0; ++i) text.push_back(static_cast<char16_t>(bytes[i]));
  return text;
}

// For faults found once the FourCC has been read, so that the message can say which record is
// broken.
[[noreturn]] void malformed(std::u16string_view what, std::u16string_view fourcc) {
  throw MenuException(u"MenuChunkUtility::parseChunk " + std::u16string(what) + u", chunk fourcc : " +
                      std::u16string(fourcc) + u"\n");
}

// Reads the record at `bytes`, which must lie within `available` bytes; `depth` counts the record itself.
std::unique_ptr<MenuNode> parseRecord(const uint8_t* bytes, size_t available, int depth, uint64_t& extent) {
  // This check comes first because the FourCC and the size are read straight from the bytes below.
  // It also catches one to seven stray bytes after the last child, which cannot form a header.
  if (available < kHeaderSize)
    throw MenuException(u"MenuChunkUtility::parseChunk chunk header past the end of its parent\n");
  const std::u16string fourcc = fourccText(bytes);
  const RecordKind* kind = kindForFourcc(bytes);
  if (!kind) throw MenuException(u"MenuChunkUtility::parseChunk Unhandled chunk type : " + fourcc + u"\n");
  // Computed in 64 bits: a size near 4 GiB must not wrap to a tiny extent.
  const uint64_t recordExtent = uint64_t{menu_chunk::getU32LE(bytes + 4)} + kHeaderSize;
  // With a stored size of 20 the extent is 28, so the record is refused when its parent has only
  // 24 bytes left. Past this point the extent fits in size_t.
  if (recordExtent > available) malformed(u"chunk size past the end of its parent", fourcc);
  // Limits the recursion, and with it the stack that nested input can use. The root has depth 1,
  // so a record at exactly kMaxDepth is still accepted.
  if (depth > MenuChunkUtility::kMaxDepth) malformed(u"chunks nested too deep", fourcc);

  const auto end = static_cast<size_t>(recordExtent);
  // The reader gets the length of this record's payload, not of everything available, so the bytes
  // of a following sibling lie outside its range.
  FieldReader fields(bytes + kHeaderSize, end - kHeaderSize, fourcc);
  std::unique_ptr<MenuNode> node = kind->read(fields);
  // Whatever follows the fields up to the record's end are the children's records; each occupies at least its
  // 8-byte header, so the walk always advances.
  size_t consumed = kHeaderSize + fields.consumed();
  // Each child is limited to what remains of this record, so the sum of the extents cannot pass
  // the end and the loop finishes exactly on it. With an end of 40 and fields up to 16, children
  // of 12 and 12 bytes fill the record.
  while (consumed < end) {
    uint64_t childExtent = 0;
    std::unique_ptr<MenuNode> child = parseRecord(bytes + consumed, end - consumed, depth + 1, childExtent);
    child->setParent(node.get());
    node->addChild(child.get());
    // Released only after addChild has returned: if that call throws, the unique_ptr still frees
    // the child. From here on the child belongs to its parent.
    child.release();
    consumed += static_cast<size_t>(childExtent);
  }
  // Set only on success. The caller adds it to its own position to find the next sibling.
  extent = recordExtent;
  return node;
}

}  // namespace

// Appends the record of the node and its descendants at the end of the buffer, parent before
// children, and leaves what the buffer already holds in place.
void MenuChunkUtility::writeChunk(const MenuNode& node, ByteBuffer& buffer) {
  const RecordKind* kind = kindForTypeName(node.getTypeName());
  if (!kind) {
    // Returning here also leaves out everything below the metadata node, since its children are
    // visited only further down.
    if (std::find(kLeftOutKinds.begin(), kLeftOutKinds.end(), node.getTypeName()) != kLeftOutKinds.end()) return;
    unhandledNode(node);
  }
  FieldWriter out(buffer);
  // Kept as an offset, not a pointer, so it stays usable if the buffer's storage moves while the
  // children are appended.
  const uint32_t start = out.size();
  try {
    out.fourcc(kind->fourcc);
    out.u32(0);  // the size, known once the children are written
    kind->write(node, out);
    for (int32_t i = 0; i < node.getChildCount(); ++i)
      if (const MenuNode* child = node.getChild(static_cast<uint32_t>(i))) writeChunk(*child, buffer);
  } catch (...) {
    // Every level of the recursion cuts back to its own start as the exception passes, so the
    // outermost call leaves the buffer at the length it had before.
    buffer.setSize(start);  // no half-written record is left behind
    throw;
  }
  // The size sits 4 bytes into the record and covers what follows the header. For a record
  // starting at 100 in a buffer that now ends at 120, the value 12 is stored at 104.
  out.patchU32(start + 4, out.size() - (start + static_cast<uint32_t>(kHeaderSize)));
}

// The result starts with `gap` bytes that come before the root record and are not filled in here.
// When the root is one of the left-out metadata kinds, the result is the gap alone.
std::vector<uint8_t> MenuChunkUtility::serialize(const MenuNode& root, uint32_t gap) {
  ByteBuffer buffer;
  // The allocation covers the gap even when it exceeds the usual initial block, so that setSize
  // can step over it: a gap of 16 allocates 3000 bytes, a gap of 5000 allocates 5000.
  if (buffer.allocate(std::max(kInitialBlock, gap)) != 0) throw std::bad_alloc();
  buffer.setSize(gap);
  writeChunk(root, buffer);
  return std::vector<uint8_t>(buffer.getData(), buffer.getData() + buffer.getSize());
}

// Drops the extent, so bytes after the root record are ignored without an error. A caller that
// needs to know where the record ended uses parseChunk.
std::unique_ptr<MenuNode> MenuChunkUtility::parse(const uint8_t* bytes, size_t length) {
  uint64_t extent = 0;
  return parseChunk(bytes, length, extent);
}

std::unique_ptr<MenuNode> MenuChunkUtility::parseChunk(const uint8_t* bytes, size_t length, uint64_t& extent) {
  // A null pointer counts as empty input, which the header check in parseRecord turns into a
  // MenuException before any byte is read.
  if (!bytes) length = 0;
  return parseRecord(bytes, length, 1, extent);
}

// Compares byte for byte, so input with trailing bytes after the root record gives false even
// though parse accepts it. A tree that cannot be written throws instead of giving false.
bool MenuChunkUtility::serializesTo(const MenuNode& root, const uint8_t* bytes, size_t length) {
  const std::vector<uint8_t> again = serialize(root);
  // The lengths are compared first so that memcmp stays within both blocks, and it is skipped for
  // length 0, where either pointer may be null.
  return again.size() == length && (length == 0 || std::memcmp(again.data(), bytes, length) == 0);
}

void MenuChunkUtility::putU32LE(uint8_t* bytes, uint32_t value) { menu_chunk::putU32LE(bytes, value); }

uint32_t MenuChunkUtility::getU32LE(const uint8_t* bytes) { return menu_chunk::getU32LE(bytes); }
