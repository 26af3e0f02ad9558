// The temporary files that writers fill beside their target before renaming them over it: the
// one way every writer of a user's or the program's file makes one, and the sweep of those a
// crash or a kill left behind.
//
// A temporary's leaf is ".~melo-" followed by 16 hexadecimal digits and ".tmp": unpredictable,
// short enough for any target's folder, and recognisable by the sweep.
//
// Global records: none. Threads: any.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// True when `leaf` has the form of a temporary's leaf.
bool IsTemporaryLeaf(std::string_view leaf);

// Creates a new, empty file for writing in the folder of `target` (a UTF-8 path; the folder is
// "." when it has no '/'), under a fresh temporary leaf, with O_CREAT | O_EXCL | O_NOFOLLOW, so
// that no existing file or symbolic link is ever opened; mode 0666 less the umask. The open
// descriptor (close-on-exec), with the path in `temporary`; -1 with errno set when no file could
// be made (a name already taken is tried again with other digits, a few times).
int CreateTemporaryBeside(const std::string& target, std::string* temporary);

// Removes from `folder` (not its subfolders) the regular files with a temporary's leaf that were
// last modified at least `minimumAgeSeconds` before now; symbolic links and anything else are
// left alone. The number removed; 0 when the folder does not open.
int SweepTemporaries(const std::string& folder, int64_t minimumAgeSeconds);

}  // namespace host
