/*
 * Adapts the decoder core, which is driven through one entry function and an opaque handle, to the
 * checker's VideoDecoder interface. create() obtains the handle, the frame and header calls pass
 * it back to the core, and the destructor releases it. Result codes of the core go to the caller
 * unchanged.
 */
#include "checker/nubra_decoder.h"

#include "decoder/nubra.h"

namespace vettle {
namespace {

class NubraDecoder final : public VideoDecoder {
 public:
  ~NubraDecoder() override {
    if (handle_) nubra::nubra(handle_, nubra::DEC_OPT_RELEASE, nullptr, nullptr);
  }

  int create(int codecVersion) override {
    // Only the codec version is chosen here; the other parameters stay zero or null.
    nubra::DecInitParams init{codecVersion, 0, 0, nullptr, nullptr};
    // Init takes the address of handle_ so that the core can fill it in, while the later calls
    // pass the handle itself. Call this once per object, since the destructor releases only the
    // handle held last.
    return nubra::nubra(&handle_, nubra::DEC_OPT_INIT, &init, nullptr);
  }

  int parseFrame(const uint8_t* data, uint32_t size, uint32_t stride) override {
    if (!handle_) return nubra::DEC_BAD_ARGUMENT;
    nubra::DecFrameParams frame{nullptr, data, size, 0, static_cast<int32_t>(stride), 0};
    return nubra::nubra(handle_, nubra::DEC_OPT_FRAME, &frame, nullptr);
  }

  HeaderFields headerFields() const override {
    HeaderFields fields;
    nubra::DecHeaderFields h{};
    // Without an instance, or when the core reports an error, the caller gets HeaderFields with
    // its default values.
    if (!handle_ || nubra::nubraHeaderFields(handle_, &h) != 0) return fields;
    fields.headerStatus = h.headerStatus;
    fields.vopCodingType = h.vopCodingType;
    fields.vopCoded = h.vopCoded;
    fields.interlaced = h.interlaced;
    fields.topFieldFirst = h.topFieldFirst;
    fields.obmcDisable = h.obmcDisable;
    fields.spriteEnable = h.spriteEnable;
    fields.inter4vBlocks = h.inter4vBlocks;
    fields.quarterSample = h.quarterSample;
    fields.sadctDisable = h.sadctDisable;
    fields.dataPartitioned = h.dataPartitioned;
    fields.reversibleVlc = h.reversibleVlc;
    fields.scalability = h.scalability;
    fields.aspectRatioInfo = h.aspectRatioInfo;
    fields.parWidth = h.parWidth;
    fields.parHeight = h.parHeight;
    fields.encoderVersion = h.encoderVersion;
    fields.encoderBuild = h.encoderBuild;
    fields.quantType = h.quantType;
    return fields;
  }

 private:
  void* handle_ = nullptr;
};

}  // namespace

std::unique_ptr<VideoDecoder> makeNubraDecoder() { return std::make_unique<NubraDecoder>(); }

}  // namespace vettle
