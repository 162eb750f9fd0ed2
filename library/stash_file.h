// The records of a save that had to give up (a stop came while another
// game held the lock), put aside in a file of their own beside the data
// file until the next save of any game merges them and removes the file.
//
// A stash is made without the folder lock: under a name of its own (the
// data file's name, ".stash-" and six letters or digits), created
// exclusively and never through a link, held locked by its writer until
// it is whole and synced. It holds what the run would have saved and what
// it had read at start-up, each as a data file's text, and the header line
// once more at the end, so a stash cut short is known and never merged;
// one cut short whose writer is gone is removed.
#pragma once

#include <string>
#include <vector>

#include "library/library.h"
#include "library/safe_write.h"

namespace kel {

struct Stash {
    std::string name;           // in the target's folder
    std::vector<Problem> ours;  // what the run would have saved
    std::vector<Problem> base;  // what it had read at start-up
};

// Puts the records aside beside the target. 0 or an errno.
int write_stash(const FileTarget& target, const std::vector<Problem>& ours, const std::vector<Problem>& base);

// Is there a file beside the target that may be a stash? No lock needed.
bool stash_waiting(const FileTarget& target);

// Under the folder lock: the whole stashes beside the target that the
// player may merge (made by the player, by root, or by someone who may
// write the data file anyway), oldest first; removes what a writer that
// died left of one.
std::vector<Stash> read_stashes(const FileTarget& target);

// Under the folder lock, once the data file holds them.
void remove_stashes(const FileTarget& target, const std::vector<Stash>& stashes);

// A stash's text, and the problems read back from it (false: not whole).
std::string stash_text(const std::vector<Problem>& ours, const std::vector<Problem>& base);
bool read_stash_text(std::string_view text, Stash& stash);

}  // namespace kel
