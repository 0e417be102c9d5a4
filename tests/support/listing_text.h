// The text of a listing as write_listing writes it, for tests that compare
// a listing's rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/listing.h"

// The rows of a walked text's listing; `main_name` names the main source.
// The text's markers are those at `markers`, or without them every byte of a
// marker's value outside comments and strings (mark_spliced).
std::string listing_text(const Listing& listing, const std::string& main_name,
                         const std::vector<uint64_t>* markers = nullptr);
