// Which picture each decode call shows, and the showing of it: the one place that decides what the caller's
// picture receives.
//
// A call shows (writes into the caller's picture, when it renders) at most these pictures:
//
//   moment                                   picture shown
//   a drop chunk (one byte 0x7F)             the forward reference: the last decoded reference
//   a codec-311 picture                      the picture just decoded
//   before a VOP of a packed chunk, mode 1   the forward reference, instead of the VOP itself (not for a B-VOP,
//                                            nor the first VOP of the stream or after a reset)
//   a coded VOP                              its display picture (below), unless shown otherwise
//   a VOP that is not coded                  the last decoded reference; for a B-VOP the older reference when a
//                                            coded reference came since the last B-VOP
//   the end of a packed chunk, mode 0        the forward reference, when the chunk's last VOP was a coded P- or
//                                            S-VOP (it waits there for the B-VOP behind it, or for the chunk end)
//
// The display picture of a coded VOP follows the display order of the stream: references are shown after the
// B-VOPs that come before them in display order. Without the packed "p" or the "m" user data nothing tells of
// B-VOPs until the first one arrives: references are shown as they are decoded until then, and delayed from then
// on. A reference that is not shown when it is decoded is held back; a drop chunk shows it.
#pragma once

#include "decoder/decoder_instance.h"

namespace nubra::recon {

// What the call shows around the VOP whose header the core holds.
struct VopShowing {
  bool forwardFirst = false;         // the forward reference, before the VOP
  int render = 0;                    // the render flag the VOP's own picture is handled with
  bool forwardAtChunkEnd = false;    // the forward reference at the chunk's end, unless another VOP follows in it
  PicturePlanes* target = nullptr;   // a coded VOP: where it is decoded
  PicturePlanes* display = nullptr;  // a coded VOP: the picture shown after it; not coded: the picture it repeats
  int32_t firstBSeen = 0, delayedOutput = 0;  // the display order once the VOP is decoded
};

// Decides, changing nothing, for the VOP whose header the core holds, handled in a call with this render flag.
VopShowing chooseVopShowing(DecoderInstance& instance, int render);

// Before a coded VOP is decoded: the pictures and the display order chosen for it take effect, with the
// post-processing of a picture shown whole after decoding when it is not the one decoded.
void enterVopPictures(DecoderInstance& instance, const VopShowing& showing);

// Shows a picture that this call did not decode (drop chunks, VOPs that are not coded, held references) with the
// given render flag, which the output hooks follow. 1 when the picture was written, 0 when nothing is rendered.
int showEarlierPicture(DecoderInstance& instance, uint8_t* output, int stride, int render,
                       const PicturePlanes& picture);

// After a coded VOP was decoded (before its references are exchanged): shows its display picture when the VOP is
// rendered, and notes whether a reference picture was held back.
void showDecodedVop(DecoderInstance& instance, uint8_t* output, int stride, int render);

// After a codec-311 picture was decoded and the references exchanged: it is shown when the call renders, else
// held back.
void showDecoded311(DecoderInstance& instance, int render);

// A drop chunk: the last decoded reference again, which is the picture held back when one is.
void showDropChunk(DecoderInstance& instance, uint8_t* output, int stride, int render);

// Reports an event of the call to the instance's trace, with the picture it concerns (or none).
void traceFrameEvent(DecoderInstance& instance, FrameEvent::Kind kind, const PicturePlanes& picture);

// A picture written into the caller's buffer needs the buffer to have the stream's size: the output format's
// size is all the decoder knows of that buffer. true when this call must be refused before anything is written.
bool outputPictureRefused(const DecoderInstance& instance, const uint8_t* output, int render);

}  // namespace nubra::recon
