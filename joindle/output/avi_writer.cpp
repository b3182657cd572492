#include "joindle/output/avi_writer.h"

#include "avi/chunk_builder.h"
#include "avi/idx1.h"
#include "joindle/byte_order.h"
#include "joindle/error.h"
#include "platform/file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace joindle {

namespace {

constexpr uint64_t kRiffSizeLimit = 0xFFFFFFFFull;
// The metadata list and the menu chunk file sit in the first RIFF part, whose offsets are 32-bit.
constexpr uint64_t kLargestHeaderChunk = 0x7FFFFFFFull;
// Index entries go to the output in batches of this many bytes.
constexpr size_t kIndexBatchBytes = 1 << 20;

uint32_t padded(uint64_t size) { return static_cast<uint32_t>(size + (size & 1)); }

const char* defaultSuffix(StreamKind kind) {
  switch (kind) {
    case StreamKind::Video:
      return "dc";
    case StreamKind::Audio:
      return "wb";
    case StreamKind::Subtitle:
      return "sb";
  }
  return "dc";
}

void writeFourcc(OutputFile& file, std::string_view text) { file.write(text.data(), 4); }

void writeLe32(OutputFile& file, uint32_t value) {
  uint8_t bytes[4];
  putLe32(bytes, value);
  file.write(bytes, 4);
}

void patchLe32(OutputFile& file, uint64_t position, uint32_t value) {
  uint8_t bytes[4];
  putLe32(bytes, value);
  file.patch(position, bytes, 4);
}

platform::UniqueFd openInput(const std::string& path, int64_t& size) {
  platform::UniqueFd fd(platform::openFile(path, platform::OpenMode::ReadOnly));
  size = fd.valid() ? platform::sizeOfFile(fd.get()) : -1;
  if (size < 0) throw JoindleError("Unable to open file : " + path);
  return fd;
}

}  // namespace

AviWriter::AviWriter(OutputFile& file, std::vector<StreamDescription> streams, AviLayout layout)
    : file_(file), streams_(std::move(streams)), layout_(layout), totals_(streams_.size()) {
  if (layout_.openDml) {
    superIndexes_.resize(streams_.size());
    for (size_t i = 0; i < streams_.size(); ++i) {
      superIndexes_[i].chunkId = avi::streamChunkId(i, defaultSuffix(streams_[i].kind));
    }
  }
}

uint32_t AviWriter::chunkId(size_t stream, const std::array<char, 2>& suffix) const {
  return avi::streamChunkId(stream, suffix.data());
}

std::vector<uint8_t> AviWriter::headerList() const {
  HeaderListInput input;
  input.main = mainHeader();
  input.streams = &streams_;
  input.superIndexes = layout_.openDml ? &superIndexes_ : nullptr;
  input.superIndexCapacity = layout_.superIndexCapacity;
  input.openDmlTotalFrames = videoFrames();
  return buildHeaderList(input);
}

AviMainHeader AviWriter::mainHeader() const {
  AviMainHeader main{};
  main.flags = kMainHeaderFlags;
  main.totalFrames = videoFrames();
  const StreamDescription& video = streams_[0];
  if (video.header.rate != 0) {
    main.microSecondsPerFrame =
        static_cast<uint32_t>(std::llround(1e6 * video.header.scale / static_cast<double>(video.header.rate)));
  }
  if (video.format.size() >= 12) {
    main.width = getLe32(video.format.data() + 4);
    main.height = static_cast<uint32_t>(std::abs(static_cast<int32_t>(getLe32(video.format.data() + 8))));
  }
  uint64_t bytes = 0;
  for (const StreamTotals& t : totals_) {
    bytes += t.bytes;
    main.suggestedBufferSize = std::max(main.suggestedBufferSize, t.largest);
  }
  const double seconds = video.header.rate != 0 ? videoFrames() * double(video.header.scale) / video.header.rate : 0;
  if (seconds > 0) main.maxBytesPerSecond = static_cast<uint32_t>(std::min(bytes / seconds, 4294967295.0));
  return main;
}

void AviWriter::begin(const std::vector<std::string>& metadataFiles, const std::string& headerChunkFile) {
  partStart_ = file_.position();
  writeFourcc(file_, "RIFF");
  writeLe32(file_, 0);
  writeFourcc(file_, "AVI ");
  headerListPosition_ = file_.position();
  const std::vector<uint8_t> list = headerList();
  headerListSize_ = list.size();
  file_.write(list.data(), list.size());
  if (!metadataFiles.empty()) writeMetadataList(metadataFiles);
  if (!headerChunkFile.empty()) copyHeaderChunk(headerChunkFile);
  writeFourcc(file_, "LIST");
  writeLe32(file_, 0);
  moviListType_ = file_.position();
  writeFourcc(file_, "movi");
  parts_ = 1;
}

void AviWriter::writeMetadataList(const std::vector<std::string>& files) {
  std::vector<int64_t> sizes;
  uint64_t listSize = 4;
  for (const std::string& path : files) {
    int64_t size = 0;
    openInput(path, size);
    sizes.push_back(size);
    listSize += 8 + padded(static_cast<uint64_t>(size));
  }
  if (listSize > kLargestHeaderChunk) throw JoindleError("The metadata files are too large");
  writeFourcc(file_, "LIST");
  writeLe32(file_, static_cast<uint32_t>(listSize));
  writeFourcc(file_, "PMDT");
  for (size_t i = 0; i < files.size(); ++i) {
    int64_t size = 0;
    platform::UniqueFd fd = openInput(files[i], size);
    if (size != sizes[i]) throw JoindleError("The metadata file changed while it was read : " + files[i]);
    writeFourcc(file_, "MTDA");
    writeLe32(file_, static_cast<uint32_t>(size));
    file_.copyFrom(fd.get(), 0, static_cast<uint64_t>(size), files[i]);
    if (size & 1) file_.zeros(1);
  }
}

void AviWriter::copyHeaderChunk(const std::string& path) {
  int64_t size = 0;
  platform::UniqueFd fd = openInput(path, size);
  // The file goes in unchanged so that the offsets inside it stay true relative to its start; it must therefore be
  // one whole LIST chunk, or the chunks after it would be misread.
  uint8_t header[12];
  if (size < 12 || platform::readFullyAt(fd.get(), header, 12, 0) != 12 || !hasFourcc(header, "LIST") ||
      uint64_t{getLe32(header + 4)} + 8 != static_cast<uint64_t>(size)) {
    throw JoindleError("The header chunk file is not one LIST chunk : " + path);
  }
  if (static_cast<uint64_t>(size) > kLargestHeaderChunk)
    throw JoindleError("The header chunk file is too large : " + path);
  file_.copyFrom(fd.get(), 0, static_cast<uint64_t>(size), path);
  if (size & 1) file_.zeros(1);
}

uint32_t AviWriter::ticks(size_t stream, uint32_t size) const {
  const AviStreamHeader& h = streams_[stream].header;
  if (streams_[stream].kind == StreamKind::Audio && h.sampleSize != 0) return size / h.sampleSize;
  return 1;
}

uint64_t AviWriter::indexBytesWith(size_t stream) const {
  uint64_t bytes = 0;
  if (layout_.openDml) {
    for (size_t i = 0; i < totals_.size(); ++i) {
      const uint32_t entries = totals_[i].partEntries + (i == stream ? 1 : 0);
      if (entries > 0) bytes += avi::kStandardIndexHeaderBytes + uint64_t{avi::kStandardIndexEntryBytes} * entries;
    }
  }
  if (parts_ == 1) bytes += 8 + uint64_t{kIndexEntrySize} * (entries_.size() + 1);
  return bytes;
}

void AviWriter::prepareChunk(size_t stream, uint32_t size) {
  const uint64_t projected = file_.position() + 8 + padded(size) + indexBytesWith(stream) - partStart_;
  if (projected <= layout_.partSizeLimit && projected <= kRiffSizeLimit) return;
  if (!layout_.openDml) {
    throw JoindleError("The output is larger than one RIFF part can hold; OpenDML output (-W 1) is needed");
  }
  if (entries_.empty()) {
    if (projected > kRiffSizeLimit) throw JoindleError("A chunk is too large for a RIFF part");
    return;  // a single chunk larger than the limit gets a part of its own
  }
  endPart();
  beginPart();
}

void AviWriter::recordChunk(size_t stream, uint32_t id, uint64_t headerPosition, uint32_t size, bool keyFrame) {
  // A part never reaches past 4 GiB, so offsets within it fit 32 bits.
  entries_.add({id, static_cast<uint32_t>(headerPosition - moviListType_), size, static_cast<uint16_t>(stream),
                static_cast<uint16_t>(keyFrame ? 1 : 0)});
  StreamTotals& t = totals_[stream];
  if (t.chunks == UINT32_MAX) throw JoindleError("Too many chunks in one stream");
  ++t.chunks;
  t.bytes += size;
  t.largest = std::max(t.largest, size);
  t.partDuration += ticks(stream, size);
  ++t.partEntries;
}

void AviWriter::beginPart() {
  partStart_ = file_.position();
  writeFourcc(file_, "RIFF");
  writeLe32(file_, 0);
  writeFourcc(file_, "AVIX");
  writeFourcc(file_, "LIST");
  writeLe32(file_, 0);
  moviListType_ = file_.position();
  writeFourcc(file_, "movi");
  ++parts_;
}

void AviWriter::endPart() {
  if (layout_.openDml) {
    // One standard index per stream that has chunks in this part, at the end of the part's movie data, so that
    // every data chunk precedes every index chunk and the idx1 order equals the order of the data chunks.
    for (size_t stream = 0; stream < streams_.size(); ++stream) {
      if (totals_[stream].partEntries > 0) writeStandardIndex(stream);
    }
  }
  patchLe32(file_, moviListType_ - 4, static_cast<uint32_t>(file_.position() - moviListType_));
  if (parts_ == 1) writeIdx1();
  patchLe32(file_, partStart_ + 4, static_cast<uint32_t>(file_.position() - partStart_ - 8));
  entries_.clear();
  for (StreamTotals& t : totals_) {
    t.partEntries = 0;
    t.partDuration = 0;
  }
}

void AviWriter::writeStandardIndex(size_t stream) {
  StreamTotals& t = totals_[stream];
  avi::SuperIndex& super = superIndexes_[stream];
  if (super.entries.size() >= layout_.superIndexCapacity) {
    throw JoindleError("The output needs more parts than its index has room for");
  }
  const uint64_t position = file_.position();
  avi::ChunkBuilder header;
  avi::appendStandardIndexHeader(header, stream, t.partEntries, super.chunkId, moviListType_);
  file_.write(header.bytes().data(), header.size());
  std::vector<uint8_t> batch;
  batch.reserve(kIndexBatchBytes);
  entries_.forEach([&](const PartEntry& e) {
    if (e.stream != stream) return;
    uint8_t entry[avi::kStandardIndexEntryBytes];
    avi::encodeStandardIndexEntry(e.moviOffset + 8, e.size, e.keyFrame != 0, entry);
    batch.insert(batch.end(), entry, entry + sizeof entry);
    if (batch.size() >= kIndexBatchBytes) {
      file_.write(batch.data(), batch.size());
      batch.clear();
    }
  });
  file_.write(batch.data(), batch.size());
  super.entries.push_back(
      {position, static_cast<uint32_t>(file_.position() - position), static_cast<uint32_t>(t.partDuration)});
  t.partEntries = 0;
  t.partDuration = 0;
}

// The legacy index of the first part, after its movie data.
void AviWriter::writeIdx1() {
  uint8_t header[8];
  std::copy_n("idx1", 4, header);
  putLe32(header + 4, static_cast<uint32_t>(entries_.size() * kIndexEntrySize));
  file_.write(header, sizeof header);
  std::vector<uint8_t> batch;
  batch.reserve(kIndexBatchBytes);
  entries_.forEach([&](const PartEntry& e) {
    uint8_t entry[kIndexEntrySize];
    encodeIdx1Entry({e.id, e.keyFrame != 0 ? kIndexKeyFrame : 0, e.moviOffset, e.size}, entry);
    batch.insert(batch.end(), entry, entry + sizeof entry);
    if (batch.size() >= kIndexBatchBytes) {
      file_.write(batch.data(), batch.size());
      batch.clear();
    }
  });
  file_.write(batch.data(), batch.size());
}

void AviWriter::finish() {
  endPart();
  for (size_t i = 0; i < streams_.size(); ++i) {
    AviStreamHeader& h = streams_[i].header;
    const StreamTotals& t = totals_[i];
    h.length = (streams_[i].kind == StreamKind::Audio && h.sampleSize != 0)
                   ? static_cast<uint32_t>(t.bytes / h.sampleSize)
                   : t.chunks;
    h.suggestedBufferSize = t.largest;
  }
  const std::vector<uint8_t> list = headerList();
  if (list.size() != headerListSize_) throw JoindleError("The stream formats changed size while muxing");
  file_.patch(headerListPosition_, list.data(), list.size());
}

}  // namespace joindle
