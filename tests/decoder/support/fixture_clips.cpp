/*
 * Maps clip names to AVI files of the test data folder and reads their video stream.
 */
#include "tests/decoder/support/fixture_clips.h"

#include <stdexcept>

namespace nubra::test {

std::string clipPath(const std::string& name) { return std::string(PEMU_TEST_DATA_DIR) + "/video/" + name + ".avi"; }

tools::VideoSource loadClip(const std::string& name) {
  tools::VideoSource source;
  std::string error;
  // GoogleTest turns an exception that leaves the test body into a failure, with the reader's
  // message as its text.
  if (!tools::readAviVideo(clipPath(name), &source, &error)) throw std::runtime_error(error);
  return source;
}

const std::vector<std::string>& corpusClips() {
  // Built on the first call and kept, so the returned reference stays valid.
  static const std::vector<std::string> clips = {
      "altscan_cif",   "bvop_packets_cif", "c311_qvga",  "datapart_cif",  "il_bvop_cif",   "il_qpel_cif",
      "interlaced_d1", "intra_qcif",       "ip_cif",     "ipb_cif",       "mpegquant_cif", "mv4_aic_cif",
      "oddsize",       "qpel_cif",         "resync_cif", "shorthdr_qcif", "xvid_gmc_cif",  "xvid_qpel_b_cif"};
  return clips;
}

}  // namespace nubra::test
