/*
 * Decides whether a video meets the profile it asked for and reports a miss. The profile name is
 * resolved to an index and the rate reduced to whole frames per second; size and rate are then
 * tested before the bitrate limits are looked up. A size or rate miss ends in -1, while a bitrate
 * excess is reported but still yields the profile index.
 */
#include "checker/profile_fit.h"

#include "checker/vbv.h"

namespace vettle {
namespace {

bool fitsSizeAndRate(uint32_t width, uint32_t height, int32_t index, uint32_t fps) {
  switch (index) {
    case 0:
      return width <= 176 && height <= 144 && fps <= 15;
    case 1:
      // The taller picture is allowed only at the lower rate: 352x288 fits at 25 frames per second
      // but not at 30.
      return width <= 352 && ((height <= 240 && fps <= 30) || (height <= 288 && fps <= 25));
    case 2:
      return width <= 720 && ((height <= 480 && fps <= 30) || (height <= 576 && fps <= 25));
    case 3:
      return width <= 1280 && height <= 720 && fps <= 30;
    default:
      return false;
  }
}

constexpr const char* kProfileNames[] = {"HH", "PT", "HT", "HD"};

}  // namespace

int fitProfile(uint32_t width, uint32_t height, int32_t requested, uint32_t fps, uint32_t averageKbit,
               float peakBitrate, int32_t* profile) {
  if (!fitsSizeAndRate(width, height, requested, fps)) return kFitNone;
  // The test above has turned away every index outside 0..3, which keeps this array access in
  // range. The names must match findProfile's table, since the result is used without a null test.
  const ProfileLimits* limits = findProfile(kProfileNames[requested]);
  *profile = requested;
  const bool withinBitrates =
      peakBitrate <= static_cast<float>(limits->peakBitrate) && averageKbit <= limits->averageKbit;
  return withinBitrates ? kFitFull : kFitSizeOnly;
}

int32_t fitAndReport(const CheckState& state, uint32_t averageKbit, int number) {
  const ProfileLimits* limits = findProfile(state.requestedProfile.c_str());
  const int32_t requested = limits ? limits->index : -1;
  const bool hasRate = state.video.rate != 0 && state.video.scale != 0;
  // The division truncates: 30000 / 1001 counts as 29.
  const uint32_t fps = hasRate ? state.video.rate / state.video.scale : 0;
  int32_t profile = -1;
  const int fit = hasRate ? fitProfile(state.video.width, state.video.height, requested, fps, averageKbit,
                                       state.window.peak, &profile)
                          : kFitNone;
  const char* name = state.requestedProfile.c_str();
  if (fit == kFitSizeOnly) {
    state.report.line(" %d Avg %d kbits/s or 1s peak bitrate %d kbits/s out of %s PROFILE\n", number,
                      static_cast<int>(averageKbit), static_cast<int>(state.window.peak / 1024), name);
  } else if (fit == kFitNone) {
    state.report.line(" %d Resolution & Bitrate DOES NOT FIT in %s PROFILE\n", number, name);
  }
  return fit == kFitNone ? -1 : profile;
}

}  // namespace vettle
