// The names in a folder, for tests that check what a run left behind.
#pragma once

#include <string>
#include <vector>

// The entries of `folder` other than "." and "..", sorted; empty when the folder cannot be read.
std::vector<std::string> folderListing(const std::string& folder);
