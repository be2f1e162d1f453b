// Which address book nbctl's phone book verbs use: the one given with
// --book, else the configurator's own, "Adressen.dbf" in the data folder of
// its model ($XDG_DATA_HOME, default ~/.local/share, + "/<model>/").
#pragma once

#include <string>
#include <vector>

namespace nb::tool {

// Takes "--book FILE" out of `words`. Without it, the configurator's address
// book: the only model's one that exists, else (`create`) the Datis K200
// DSL's. Empty, with the reason on standard error, when it cannot be told
// (several exist; none and not `create`; a malformed option).
std::string TakeAddressBook(std::vector<std::string>* words, bool create);

}  // namespace nb::tool
