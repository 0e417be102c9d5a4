// The text of a listing as write_listing writes it, for tests that compare
// a listing's rows.
#pragma once

#include <string>

#include "output/listing.h"

// The rows of a walked text's listing; `main_name` names the main source.
std::string listing_text(const Listing& listing, const std::string& main_name);
