// Any bytes either parse into a tree or end in a MenuException, staying inside the input; and whatever tree they
// give serialises to bytes that parse back to a tree serialising to the very same bytes.
#include <cstdlib>
#include <vector>

#include "project/menu_chunk.h"
#include "support/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<MenuNode> tree;
  try {
    tree = MenuChunkUtility::parse(data, size);
  } catch (const MenuException&) {
    return 0;
  }
  const std::vector<uint8_t> once = MenuChunkUtility::serialize(*tree);
  const std::unique_ptr<MenuNode> again = MenuChunkUtility::parse(once.data(), once.size());
  if (!MenuChunkUtility::serializesTo(*again, once.data(), once.size())) std::abort();
  return 0;
}
